// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_output.h"

#include "child_process.h"

#include <algorithm>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

// Captures what a command writes by making two pipes its output and error streams. The parent
// gives up its writing ends first, since a pipe ends once no writer is left, and reads both pipes
// before it waits for the exit, as a tool facing a full pipe would block. Lines splits such text.
CommandOutput RunTool(const std::vector<std::string> &words, Clock::duration timeout)
{
    CommandOutput result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ChildProcess tool([&] {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        // Reached when execvp fails, as it does not return otherwise.
        return 127;
    });
    ::close(out[1]);
    ::close(err[1]);
    // Without a child the writing ends are closed already, and both pipes end at once.
    const Clock::time_point deadline = Clock::now() + timeout;
    ReadPipesUntil({{out[0], &result.Text}, {err[0], &result.Errors}}, deadline);
    // Reading may use up the deadline, so the exit gets at least a second: with 0.2 s left, the
    // wait is still 1 s.
    const std::optional<int> status =
        tool.Started() ? tool.WaitForExit(std::max<Clock::duration>(deadline - Clock::now(),
                                                                    std::chrono::seconds(1)))
                       : std::nullopt;
    if (status && *status >= 0)
        result.ExitCode = *status;
    return result;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
