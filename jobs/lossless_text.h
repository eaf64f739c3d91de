// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes as UTF-16 text and back without loss, for file names and the charset line, which the
// system hands over as bytes that need not be valid UTF-8 while a window holds text.
//
// The scheme is the one Python calls surrogateescape (PEP 383): a byte that is not part of
// well-formed UTF-8 is held as a lone surrogate. How such a name travels through the program:
// the dialogs list it from the system's own listing (jobs/dialog_entries), as Qt's model leaves
// it out, and add it to their views (app/undecodable_names_model, app/dialog_listing,
// app/file_dialogs); every field and dialog path is turned between bytes and text by the one
// mapping in app/field_text, built on this file; the window (app/Unit1) reads its fields' bytes,
// and the builder's argument list (jobs/image_commands) and the shell command line
// (jobs/terminal_runner) carry those bytes unchanged to mkisofs.
#pragma once

#include <string>
#include <string_view>

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing above
// U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The bytes as text: each well-formed UTF-8 sequence as its character, each other byte b as the
// lone low surrogate U+DC00 + b (U+DC80 to U+DCFF), which no well-formed text decodes to.
std::u16string TextOfBytes(std::string_view bytes);

// The inverse of TextOfBytes: characters as UTF-8, the lone surrogates U+DC80 to U+DCFF as the
// byte they stand for. Any other lone surrogate, which TextOfBytes never makes, becomes U+FFFD.
std::string BytesOfText(std::u16string_view text);
