// SPDX-License-Identifier: GPL-2.0-or-later
#include "process_table.h"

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
