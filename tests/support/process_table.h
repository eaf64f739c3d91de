// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers that read the system's process table in /proc.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The name, state, parent and kind of a process as /proc tells them.
struct ProcessInfo
{
    std::string Name;
    char State = '?'; // 'Z' for one that has ended and waits to be reaped
    pid_t Parent = 0;
    bool KernelThread = false;        // one of the kernel's own, which has no environment
    unsigned long long StartTime = 0; // when it started, in clock ticks since the system did
};

// What /proc tells of the process; nothing once it is gone.
std::optional<ProcessInfo> InfoOf(pid_t pid);

// Every process listed in /proc.
std::vector<pid_t> ProcessIds();

// The environment the process was started with, an entry a piece; empty once it is gone.
std::vector<std::string> EnvironmentOf(pid_t pid);

// What differs between two environments, for a failure message: the entries only one of them
// holds, each named with its side, or that they hold the same entries in another order; empty
// when they are equal.
std::string EnvironmentDifference(const std::vector<std::string> &actual,
                                  const std::vector<std::string> &expected);

// The processes whose environment holds the entry ("NAME=value") exactly: those started with
// it and whatever they started in turn. One that has ended has no environment left to read.
// While a process executes a new program, its environment reads as empty until the program's own
// is in place; such a process, if it started after this one, is read again until it shows one
// (for at most a second), so that one caught in that moment is found all the same.
std::vector<pid_t> ProcessesWithEnvironment(const std::string &entry);

// The command line of the process with its words joined by blanks; empty once it is gone.
std::string CommandLineOf(pid_t pid);
