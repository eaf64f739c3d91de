// SPDX-License-Identifier: GPL-2.0-or-later
#include "environment.h"

#include <algorithm>
#include <cstdlib>

extern char **environ;

namespace {

void Put(const char *name, const std::optional<std::string> &value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

ScopedEnv::ScopedEnv(const char *name, const std::optional<std::string> &value)
    : m_name(name), m_before(Variable(name))
{
    Put(name, value);
}

ScopedEnv::~ScopedEnv()
{
    Put(m_name, m_before);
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
