// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialog_start.h"

#include <sys/stat.h>

namespace {

bool IsFolder(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

DialogStart StartingPlace(const std::string &path)
{
    // The last part is always part of the name, with the "/"s that end it.
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::size_t cut = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    while (cut != std::string::npos) {
        const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
        if (cut == 0 || IsFolder(folder))
            return {folder, path.substr(cut + 1)};
        cut = path.rfind('/', cut - 1);
    }
    return {std::string(), path};
}
