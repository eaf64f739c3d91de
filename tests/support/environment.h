// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers for this process's environment: a variable or the working folder set for a scope,
// and the environment as a list of entries, with or without some names.
#pragma once

#include "unique_fd.h"

#include <optional>
#include <string>
#include <vector>

// Sets the variable (or unsets it, given nothing) while the object lives; when it goes, the
// former value, or its absence, is back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::optional<std::string> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_before;
};

// Makes the folder the process's working folder while the object lives; when it goes, the former
// one is back, held open meanwhile, so however long its path. Aborts the test run when either
// change fails.
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const std::string &folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
    ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

private:
    UniqueFd m_before;
};

// The value of the variable; nothing when it is not set.
std::optional<std::string> Variable(const char *name);

// The entries ("NAME=value") of an environment, in their order, but those of the names given.
std::vector<std::string> Without(const std::vector<std::string> &entries,
                                 const std::vector<std::string> &names);

// This process's environment, an entry a piece, in its order, but the entries of the names
// given.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &names = {});
