// SPDX-License-Identifier: GPL-2.0-or-later
#include "environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

// Changes a variable or the working folder for the length of a scope, and lists the environment as
// entries. Both scoped classes take the former state in their initializer lists, before the
// constructor body changes anything, and their destructors go back to it. Put writes the same
// process-wide environment that Variable and EnvironmentWithout read, so a list taken inside a
// ScopedEnv's scope shows its change.
extern char **environ;

namespace {

void Put(const char *name, const std::optional<std::string> &value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

[[noreturn]] void Fail(const std::string &what)
{
    std::perror(what.c_str());
    std::abort();
}

} // namespace

// The object keeps the pointer, not a copy of the name, so the name must outlive it; a string
// literal does.
ScopedEnv::ScopedEnv(const char *name, const std::optional<std::string> &value)
    : m_name(name), m_before(Variable(name))
{
    Put(name, value);
}

ScopedEnv::~ScopedEnv()
{
    Put(m_name, m_before);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string &folder)
    : m_before(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!m_before)
        Fail("open the working folder");
    if (::chdir(folder.c_str()) != 0)
        Fail("chdir " + folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    if (::fchdir(m_before.Get()) != 0)
        Fail("back to the former working folder");
}

std::optional<std::string> Variable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<std::string> Without(const std::vector<std::string> &entries,
                                 const std::vector<std::string> &names)
{
    std::vector<std::string> kept;
    for (const std::string &entry : entries) {
        // The whole name is compared: "PATH=/bin" goes for "PATH" but stays for "PAT". An entry
        // without "=" counts as a name in full, since substr then takes all of it.
        if (std::find(names.begin(), names.end(), entry.substr(0, entry.find('='))) == names.end())
            kept.push_back(entry);
    }
    return kept;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &names)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return Without(entries, names);
}
