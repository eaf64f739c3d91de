// SPDX-License-Identifier: GPL-2.0-or-later
#include "lossless_text.h"

namespace {

// Converts between bytes and UTF-16 one character at a time. DecodeOne alone judges what is well
// formed: IsValidUtf8 stops at its first refusal, while TextOfBytes turns the refused byte into a
// lone low surrogate and goes on. BytesOfText reverses this, and has to tell such a lone surrogate
// from the second half of a pair.
constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at the start of bytes and its character; a length
// of 0 when none starts there.
struct Sequence
{
    std::size_t Length;
    char32_t Character;
};

// The bytes must not be empty, as the first is read before any length is checked; both callers
// loop only while some are left.
Sequence DecodeOne(std::string_view bytes)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    // The smallest character each length may carry, and the second byte's range (RFC 3629).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        else if (lead == 0xED)
            high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // no overlong form
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // A continuation byte (0x80 to 0xBF), 0xC0, 0xC1 and anything above 0xF4 cannot begin a
        // sequence.
        return {0, 0};
    }
    // The size is compared first, so byte(1) is not read past the end.
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        character = (character << 6) | (byte(i) & 0x3F);
    }
    return {length, character};
}

void AppendUtf16(std::u16string &text, char32_t character)
{
    if (character < 0x10000) {
        text += static_cast<char16_t>(character);
        return;
    }
    // U+1F600 leaves 0xF600 here, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    character -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (character >> 10));
    text += static_cast<char16_t>(0xDC00 + (character & 0x3FF));
}

// Encodes a surrogate like any other value, so BytesOfText sorts those out beforehand.
void AppendUtf8(std::string &bytes, char32_t character)
{
    if (character < 0x80) {
        bytes += static_cast<char>(character);
    } else if (character < 0x800) {
        bytes += static_cast<char>(0xC0 | (character >> 6));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes += static_cast<char>(0xE0 | (character >> 12));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (character >> 18));
        bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    }
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        const Sequence sequence = DecodeOne(bytes);
        if (sequence.Length == 0)
            return false;
        bytes.remove_prefix(sequence.Length);
    }
    return true;
}

std::u16string TextOfBytes(std::string_view bytes)
{
    std::u16string text;
    // Enough for the whole text: no sequence makes more units than it has bytes.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Sequence sequence = DecodeOne(bytes);
        if (sequence.Length == 0) {
            // A refused byte is at least 0x80, so the unit falls in U+DC80 to U+DCFF. Only one
            // byte is dropped, and decoding starts afresh at the next: a cut-short E2 82 becomes
            // U+DCE2 U+DC82.
            text += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        AppendUtf16(text, sequence.Character);
        bytes.remove_prefix(sequence.Length);
    }
    return text;
}

std::string BytesOfText(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Pairs are tested before lone units: in D83D DC80 the second unit is half of U+1F480, not
        // the byte 0x80.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                  (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += static_cast<char>(unit - 0xDC00);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(bytes, kReplacement);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}
