// SPDX-License-Identifier: GPL-2.0-or-later
#include "process_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>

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
    rest >> info.State >> info.Parent;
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

} // namespace

std::vector<std::string> EnvironmentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(in, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

std::vector<pid_t> ProcessesWithEnvironment(const std::string &entry)
{
    std::vector<pid_t> found;
    for (const pid_t pid : ProcessIds()) {
        const std::vector<std::string> environment = EnvironmentOf(pid);
        if (std::find(environment.begin(), environment.end(), entry) != environment.end())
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
