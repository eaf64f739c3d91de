// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes as UTF-16 text and back without loss, for file names and the charset line, which the
// system hands over as bytes that need not be valid UTF-8 while a window holds text.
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
