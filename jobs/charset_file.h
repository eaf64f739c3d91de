// SPDX-License-Identifier: GPL-2.0-or-later
// The optional charset file beside the executable, whose first line pre-fills the extra options.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

// An input/output error while the charset file was read; what() is the message the user reads:
// "File not found", "Access denied", or a text that names the failure.
class InOutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The directory part of ExecutablePath() (up to its last "/", "\" or ":") + "charset"; the plain
// relative name "charset" when ExecutablePath() is empty. Touches no file.
std::string CharsetFilePath();

// The bytes from the start of the file up to the first CR or LF (the whole file when it holds
// neither). Throws InOutError when opening, reading or closing fails.
std::string ReadCharsetLine(const std::string &path);

// The charset line of the file at path, or nothing when the file is absent (its status cannot
// be had through links). Throws InOutError as ReadCharsetLine does.
std::optional<std::string> LoadCharsetLine(const std::string &path);
