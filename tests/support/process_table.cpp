// SPDX-License-Identifier: GPL-2.0-or-later
#include "process_table.h"

#include "wait_until.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

std::optional<ProcessInfo> InfoOf(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so it ends at the
    // last ")".
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessInfo info;
    info.Name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    // After the name: the state, the parent, the process group, the session, the terminal, its
    // foreground process group, the flags, twelve counts and times, and the start time.
    long ignored = 0;
    unsigned long flags = 0;
    rest >> info.State >> info.Parent >> ignored >> ignored >> ignored >> ignored >> flags;
    for (int field = 0; field < 12; ++field)
        rest >> ignored;
    rest >> info.StartTime;
    constexpr unsigned long kKernelThreadFlag = 0x00200000; // PF_KTHREAD
    info.KernelThread = (flags & kKernelThreadFlag) != 0;
    return info;
}

std::vector<pid_t> ProcessIds()
{
    std::vector<pid_t> pids;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return pids;
    while (const dirent *entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0)
            pids.push_back(pid);
    }
    ::closedir(proc);
    return pids;
}

namespace {

// The NUL-separated file of the process under /proc, read whole; empty once it is gone.
std::string ProcFile(pid_t pid, const char *name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The environment of the process, an entry a piece; nothing where it may not be read (another
// user's process) or is gone.
std::optional<std::vector<std::string>> ReadableEnvironment(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(in, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

// The environment of a process whose environment has just read as empty. A process executing a
// new program shows none until the new program's is in place, and nothing tells when that is, so
// it is read again until then, for at most a second, unless it cannot be one that the entries
// looked for reach: one of the kernel's threads, an ended process, or one that started before the
// process that looks (which started at the time `since`).
std::vector<std::string> SettledEnvironment(pid_t pid, unsigned long long since)
{
    std::vector<std::string> environment;
    WaitUntil(
        [&] {
            const std::optional<std::vector<std::string>> read = ReadableEnvironment(pid);
            environment = read.value_or(std::vector<std::string>{});
            const std::optional<ProcessInfo> info = InfoOf(pid);
            return !environment.empty() || !read || !info || info->KernelThread ||
                   info->State == 'Z' || info->StartTime < since;
        },
        std::chrono::seconds(1));
    return environment;
}

} // namespace

std::vector<std::string> EnvironmentOf(pid_t pid)
{
    return ReadableEnvironment(pid).value_or(std::vector<std::string>{});
}

std::vector<pid_t> ProcessesWithEnvironment(const std::string &entry)
{
    std::vector<pid_t> found;
    const unsigned long long since = InfoOf(::getpid()).value_or(ProcessInfo{}).StartTime;
    for (const pid_t pid : ProcessIds()) {
        std::optional<std::vector<std::string>> environment = ReadableEnvironment(pid);
        if (environment && environment->empty())
            environment = SettledEnvironment(pid, since);
        if (environment &&
            std::find(environment->begin(), environment->end(), entry) != environment->end())
            found.push_back(pid);
    }
    return found;
}

std::string CommandLineOf(pid_t pid)
{
    std::string words = ProcFile(pid, "cmdline");
    if (!words.empty() && words.back() == '\0')
        words.pop_back();
    std::replace(words.begin(), words.end(), '\0', ' ');
    return words;
}

std::string EnvironmentDifference(const std::vector<std::string> &actual,
                                  const std::vector<std::string> &expected)
{
    if (actual == expected)
        return {};
    std::string difference;
    const auto onlyIn = [&difference](const std::vector<std::string> &side,
                                      const std::vector<std::string> &other, const char *name) {
        for (const std::string &entry : side) {
            if (std::find(other.begin(), other.end(), entry) == other.end())
                difference += std::string("\n  only ") + name + ": " + entry;
        }
    };
    onlyIn(actual, expected, "in the actual one");
    onlyIn(expected, actual, "in the expected one");
    return difference.empty() ? "the same entries in another order" : difference;
}
