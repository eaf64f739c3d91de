// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialog_start.h"

#include "lossless_text.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Cuts the path at its "/"s from the right until the part before the cut is an existing folder
// with a valid UTF-8 path. FolderStart tries the whole path first and falls back on the same
// search.
bool IsFolderPath(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CanShowFolder(const std::string &path)
{
    return IsValidUtf8(path) && IsFolderPath(path);
}

DialogStart StartingPlace(const std::string &path)
{
    // The last part is always part of the name, with the "/"s that end it.
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    // With "/a/b/", end is 4 and the search from index 3 finds the "/" at 2: folder "/a", name
    // "b/".
    std::size_t cut = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    while (cut != std::string::npos) {
        const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
        // "/" is taken without a check, so an absolute path always finds a folder and cut - 1
        // below never wraps.
        if (cut == 0 || CanShowFolder(folder))
            return {folder, path.substr(cut + 1)};
        cut = path.rfind('/', cut - 1);
    }
    return {std::string(), path};
}

DialogStart FolderStart(const std::string &folder)
{
    if (CanShowFolder(folder))
        return {folder, std::string()};
    return StartingPlace(folder + "/");
}

std::string WorkingFolder()
{
    // glibc allocates a buffer of the length needed.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}
