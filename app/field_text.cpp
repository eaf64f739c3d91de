// SPDX-License-Identifier: GPL-2.0-or-later
#include "field_text.h"

#include "lossless_text.h"

// Both directions pass UTF-16 units through unchanged, so lone surrogates survive.
QString FieldText(const std::string &bytes)
{
    const std::u16string text = TextOfBytes(bytes);
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

std::string FieldBytes(const QString &text)
{
    // The view borrows text's buffer, which outlives this call.
    return BytesOfText(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), text.size()));
}
