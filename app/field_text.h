// SPDX-License-Identifier: GPL-2.0-or-later
// The one mapping between the bytes the system hands over (paths, the charset line) and the
// text a field or dialog holds, used wherever one is turned into the other: bytes that are not
// valid UTF-8 are held as lone surrogates (TextOfBytes), so that a field gives back exactly the
// bytes it was given.
#pragma once

#include <QString>

#include <string>

// The text that stands for the bytes.
QString FieldText(const std::string &bytes);

// The bytes of a field's text: exactly those it was given by FieldText.
std::string FieldBytes(const QString &text);
