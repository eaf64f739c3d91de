// SPDX-License-Identifier: GPL-2.0-or-later
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string &what)
{
    std::perror(what.c_str());
    std::abort();
}

int MakeRemovable(const char *path, const struct stat *st, int type, struct FTW *)
{
    if (type == FTW_D || type == FTW_DNR || (type == FTW_NS && st == nullptr))
        ::chmod(path, 0700);
    return 0;
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path);
    return 0;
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
    // Unreadable folders must be opened up before their contents can be removed; FTW_PHYS keeps
    // the walk off symbolic links, which may lead out of the fixture.
    ::nftw(m_path.c_str(), MakeRemovable, 64, FTW_PHYS);
    ::nftw(m_path.c_str(), MakeRemovable, 64, FTW_PHYS);
    ::nftw(m_path.c_str(), RemoveEntry, 64, FTW_PHYS | FTW_DEPTH);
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
