// SPDX-License-Identifier: GPL-2.0-or-later
// The save dialog's completion of a chosen name with its default extension.
#pragma once

#include <string>

// The path with extension appended when the text after its last "/" or ":" holds no "." and
// nothing exists at exactly that path (through links); otherwise the path unchanged.
std::string CompleteDefaultExtension(const std::string &path, const std::string &extension);
