// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialog_entries.h"

#include "retry_on_interrupt.h"
#include "unique_fd.h"

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

// Opens the folder once, lists it as a stream over that descriptor and examines each name relative
// to it, so no full paths are joined. Hidden names are dropped first, then names whose examination
// fails; the patterns are tried last, on whatever is not a folder.
struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

bool Matches(const std::string &name, const std::vector<std::string> &patterns)
{
    if (patterns.empty())
        return true;
    for (const std::string &pattern : patterns) {
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<DialogEntry> DialogEntries(const std::string &folder,
                                       const std::vector<std::string> &filePatterns)
{
    std::vector<DialogEntry> entries;
    UniqueFd fd(RetryOnInterrupt([&folder] {
        return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }));
    if (!fd)
        return entries;
    const int dirFd = fd.Get();
    // fdopendir takes over the descriptor only when it succeeds; until Release, fd still owns it
    // and closes it on the early return.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dirFd));
    if (!dir)
        return entries;
    fd.Release(); // closed with dir
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name[0] == '.')
            continue;
        struct stat status = {};
        // Flag 0 follows links, so a link whose target is gone fails here and is left out.
        if (::fstatat(dirFd, name.c_str(), &status, 0) != 0)
            continue;
        const bool isFolder = S_ISDIR(status.st_mode);
        if (!isFolder && !Matches(name, filePatterns))
            continue;
        entries.push_back({name, isFolder, static_cast<std::uint64_t>(status.st_size),
                           static_cast<std::int64_t>(status.st_mtim.tv_sec)});
    }
    return entries;
}
