// SPDX-License-Identifier: GPL-2.0-or-later
#include "temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string &what)
{
    std::perror(what.c_str());
    std::abort();
}

// Opens the folder name in at (a descriptor, or AT_FDCWD) to empty it, after giving it the
// permissions that takes; -1 when it cannot be opened. Where the mode cannot be changed, the
// folder may still open as it is; where it does not, the open's failure is the one that counts.
int OpenToEmpty(int at, const char *name)
{
    [[maybe_unused]] const int modeChanged = ::fchmodat(at, name, 0700, 0);
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in the open folder, "." and ".." left out.
std::vector<std::string> NamesIn(DIR *folder)
{
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Removes the folder at path with all it holds, however deep: each subfolder of a folder being
// emptied is first moved up into the top folder under a new name, so that every name is used
// relative to a descriptor, and no path grows past PATH_MAX. Symbolic links are removed, never
// followed, as they may lead out of the fixture.
void RemoveTree(const std::string &path)
{
    const int top = OpenToEmpty(AT_FDCWD, path.c_str());
    if (top < 0)
        return;
    std::vector<std::string> folders{"."};
    unsigned moved = 0;
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        const int fd = folder == "." ? ::dup(top) : OpenToEmpty(top, folder.c_str());
        DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (listing == nullptr) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        for (const std::string &name : NamesIn(listing)) {
            struct stat st;
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode)) {
                ::unlinkat(fd, name.c_str(), 0);
            } else if (folder == ".") {
                folders.push_back(name);
            } else {
                std::string target;
                int renamed = -1;
                do {
                    target = ".removing-" + std::to_string(moved++);
                    renamed = ::renameat2(fd, name.c_str(), top, target.c_str(), RENAME_NOREPLACE);
                } while (renamed != 0 && errno == EEXIST);
                if (renamed == 0)
                    folders.push_back(target);
            }
        }
        ::closedir(listing);
        if (folder != ".")
            ::unlinkat(top, folder.c_str(), AT_REMOVEDIR);
    }
    ::close(top);
    ::rmdir(path.c_str());
}

// The entry's length and modified time, read with statx, whose fields are 64 bits wide
// whatever off_t and time_t are: so a file made shorter or dated otherwise than meant shows.
struct statx Examined(const std::string &path)
{
    struct statx status = {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_MTIME, &status) != 0)
        Fail("statx " + path);
    return status;
}

} // namespace

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillpress-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("mkdtemp");
    m_path = pattern;
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

std::string TempDir::operator/(const std::string &relative) const
{
    return m_path + "/" + relative;
}

void WriteFile(const std::string &path, const std::string &contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out.good())
        Fail("write " + path);
}

void MakeDir(const std::string &path)
{
    if (::mkdir(path.c_str(), 0755) != 0)
        Fail("mkdir " + path);
}

void MakeSymlink(const std::string &target, const std::string &linkPath)
{
    if (::symlink(target.c_str(), linkPath.c_str()) != 0)
        Fail("symlink " + linkPath);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("open " + path);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> PathsBelow(const std::string &folder)
{
    std::vector<std::string> paths;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(std::filesystem::relative(entry.path(), folder).string());
    return paths;
}

void MakeSparseFile(const std::string &path, std::uint64_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("open " + path);
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        Fail("ftruncate " + path);
    ::close(fd);
    if (Examined(path).stx_size != length) {
        errno = EOVERFLOW;
        Fail("made shorter than meant: " + path);
    }
}

void SetModifiedSeconds(const std::string &path, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("utimensat " + path);
    if (Examined(path).stx_mtime.tv_sec != seconds) {
        errno = EOVERFLOW;
        Fail("dated otherwise than meant: " + path);
    }
}
