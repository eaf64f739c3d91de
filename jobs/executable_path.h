// SPDX-License-Identifier: GPL-2.0-or-later
// The running executable's path, taken once when the process starts, and the title made from it.
#pragma once

#include <string>

// The target of /proc/self/exe as read at process start; empty when it could not be read or
// does not begin with "/".
const std::string &ExecutablePath();

// The file name of the path (after its last "/", "\" or ":") without its extension (from its
// last "." on).
std::string FileNameWithoutExtension(const std::string &path);
