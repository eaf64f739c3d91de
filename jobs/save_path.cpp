// SPDX-License-Identifier: GPL-2.0-or-later
#include "save_path.h"

#include <sys/stat.h>

std::string CompleteDefaultExtension(const std::string &path, const std::string &extension)
{
    const std::size_t nameStart = path.find_last_of("/:");
    // In "/a.b/disc" the search starts at "disc", so the folder's dot does not count.
    const std::size_t dot = path.find('.', nameStart == std::string::npos ? 0 : nameStart + 1);
    if (dot != std::string::npos)
        return path;
    struct stat status;
    // Every failure of stat, a dangling link's included, counts as nothing there.
    if (::stat(path.c_str(), &status) == 0)
        return path;
    return path + extension;
}
