// SPDX-License-Identifier: GPL-2.0-or-later
// The total size of a folder's tree and the text the window shows for it.
#pragma once

#include <cstdint>
#include <string>

using ByteCount = std::uint64_t;

// Sums the sizes (through symbolic links) of every entry that the folder lists, "." and ".."
// included, and with recurse of every folder below it. What cannot be examined counts as
// absent and a folder that cannot be listed counts as empty, so a missing path, a file or an
// empty path gives 0. A link back to a folder on the current descent path is counted as an
// entry but not entered again.
ByteCount FolderSize(const std::string &path, bool recurse);

// "Folder size: " + the whole megabytes (1048576 bytes, truncated) + ".00 MB".
std::string FolderSizeText(ByteCount bytes);
