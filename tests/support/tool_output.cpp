// SPDX-License-Identifier: GPL-2.0-or-later
#include "tool_output.h"

#include "child_process.h"

#include <algorithm>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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
    argv.push_back(nullptr);
    ChildProcess tool([&] {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        return 127;
    });
    ::close(out[1]);
    ::close(err[1]);
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&result.Text, &result.Errors};
    const Clock::time_point deadline = Clock::now() + timeout;
    while (tool.Started() && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        if (::poll(streams, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(streams[i].fd);
                streams[i].fd = -1;
            }
        }
    }
    for (const pollfd &stream : streams) {
        if (stream.fd >= 0)
            ::close(stream.fd);
    }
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
