// SPDX-License-Identifier: GPL-2.0-or-later
#include "child_process.h"

#include "process_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Exit statuses of the child that RunInChild tells apart from a reply.
constexpr int kReplied = 0;
constexpr int kThrew = 124;
constexpr int kNoUser = 126;

// Repeats write until the whole text is out, because a pipe may take just part of it at a time. An
// empty text succeeds without a write.
bool WriteAll(int fd, const std::string &text)
{
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Cuts to tenths rather than rounding, and leaves out a zero tenth: 1290 ms gives 12 tenths and
// "1.2 s", 10000 ms gives "10 s".
std::string SecondsText(Clock::duration duration)
{
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

} // namespace

std::vector<ChildInfo> Children()
{
    std::vector<ChildInfo> children;
    const pid_t self = ::getpid();
    for (const pid_t pid : ProcessIds()) {
        const std::optional<ProcessInfo> info = InfoOf(pid);
        // A process can end between the listing and this look at it; one without information is
        // passed over.
        if (info && info->Parent == self)
            children.push_back({pid, info->State});
    }
    return children;
}

// As subreaper, this process becomes the parent of descendants whose own parent has ended, so the
// destructor can find them through Children().
ChildrenEnded::ChildrenEnded()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ChildrenEnded::~ChildrenEnded()
{
    // A child killed here hands its own children to this process, so the next round finds them.
    for (std::vector<ChildInfo> children = Children(); !children.empty(); children = Children()) {
        for (const ChildInfo &child : children) {
            ::kill(child.Pid, SIGKILL);
            // Reaping is what takes the child out of the process table; a killed but unreaped one
            // would keep turning up in Children() and the outer loop would not end.
            int status = 0;
            while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

ChildProcess::ChildProcess(const std::function<int()> &body, std::optional<uid_t> user)
{
    m_pid = ::fork();
    // The parent leaves here, and so does a failed fork with m_pid at -1, which the m_pid > 0
    // checks in the other methods rely on.
    if (m_pid != 0) {
        // Set from both sides, so the group exists before either goes on.
        if (m_pid > 0)
            ::setpgid(m_pid, m_pid);
        return;
    }
    ::setpgid(0, 0);
    // The order matters: once setuid has given up root, the groups can no longer be changed. The
    // user's number serves as the group's too.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
        ::_exit(kNoUser);
    int status = 1;
    // No exception may leave the constructor in the child, or the copy would unwind into the
    // caller's code and carry on as a second test process.
    try {
        status = body();
    } catch (...) {
        status = kThrew;
    }
    ::_exit(status);
}

ChildProcess::~ChildProcess()
{
    Kill();
}

std::optional<int> ChildProcess::ExitStatus()
{
    // Looked at without reaping, so that the group's id cannot be taken by another process
    // before what is left of the group has been killed.
    siginfo_t info = {};
    if (!m_status && m_pid > 0 &&
        ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == m_pid)
        Reap();
    return m_status;
}

// Gives nothing if the child is still running at the timeout; it is not killed then, so the caller
// may wait again or call Kill().
std::optional<int> ChildProcess::WaitForExit(Clock::duration timeout)
{
    WaitUntil([this] { return ExitStatus().has_value(); }, timeout);
    return ExitStatus();
}

// Does nothing once a status is stored, so a repeated call cannot signal a process id that has
// since been reused.
void ChildProcess::Kill()
{
    if (m_pid > 0 && !m_status)
        Reap();
}

// Kills the whole group before reaping its leader, whose unreaped id keeps the group's number from
// being reused. A leader that had already ended keeps its own status.
void ChildProcess::Reap()
{
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(m_pid, &status, 0);
    while (got < 0 && errno == EINTR);
    // Exit codes stay as they are and signals turn negative: exit 3 gives 3, SIGTERM gives -15. A
    // failed wait counts as killed.
    m_status = got != m_pid        ? -SIGKILL
               : WIFEXITED(status) ? WEXITSTATUS(status)
                                   : -WTERMSIG(status);
}

// Takes over the descriptors and closes them all, whether they ended or not. True means that each
// pipe reached its end or a read error before the deadline; text read until then is kept either
// way.
bool ReadPipesUntil(const std::vector<PipeReading> &pipes, Clock::time_point deadline)
{
    std::vector<pollfd> streams;
    for (const PipeReading &pipe : pipes)
        streams.push_back({pipe.Fd, POLLIN, 0});
    std::size_t open = streams.size();
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A negative timeout would make poll wait without limit, so a passed deadline has to stop
        // the loop here.
        if (left.count() <= 0)
            break;
        // On a timeout or an interrupting signal the time left is worked out afresh.
        if (::poll(streams.data(), streams.size(), static_cast<int>(left.count())) <= 0)
            continue;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                pipes[i].Text->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                // poll passes over a negative descriptor.
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &stream : streams) {
        if (stream.fd >= 0)
            ::close(stream.fd);
    }
    return open == 0;
}

// Reads the pipe to its end before waiting for the exit: a reply larger than the pipe's buffer
// would otherwise block the child in write while the parent waits for it.
ChildReply RunInChild(const std::function<std::string()> &call, const ChildCall &how)
{
    ChildReply reply;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reply.Failure = std::string("pipe: ") + std::strerror(errno);
        return reply;
    }
    ChildProcess child(
        [&] {
            ::close(fds[0]);
            std::string text;
            try {
                text = call();
            } catch (const std::exception &error) {
                // The message travels through the same pipe as a reply would; the exit status
                // tells the two apart.
                WriteAll(fds[1], error.what());
                return kThrew;
            }
            return WriteAll(fds[1], text) ? kReplied : 1;
        },
        how.User);
    ::close(fds[1]);
    if (!child.Started()) {
        ::close(fds[0]);
        reply.Failure = how.What + ": fork: " + std::strerror(errno);
        return reply;
    }

    // The pipe ends when the child does: nothing it starts keeps it open past an exec.
    const Clock::time_point deadline = Clock::now() + how.Timeout;
    std::string text;
    const bool ended = ReadPipesUntil({{fds[0], &text}}, deadline);
    // The pipe closes slightly before the child can be waited for, so at least a second is
    // allowed: with 0.2 s left of the timeout, the wait may still last 1 s.
    const std::optional<int> status =
        ended ? child.WaitForExit(std::max<Clock::duration>(deadline - Clock::now(), 1s))
              : std::nullopt;
    // After a timeout this ends the call and what is left in its group; after a normal exit it
    // does nothing.
    child.Kill();
    // The fallback value is not acted on, since a missing status is handled first.
    const int code = status.value_or(kReplied);
    if (!status) {
        reply.Failure = how.What + " did not end within " + SecondsText(how.Timeout);
    } else if (code == kReplied) {
        reply.Text = text;
    } else if (code == kNoUser) {
        reply.UserRefused = true;
        reply.Failure = how.What + ": cannot become user " + std::to_string(how.User.value_or(0));
    } else if (code == kThrew) {
        reply.Failure = how.What + " threw: " + text;
    } else if (code < 0) {
        reply.Failure = how.What + " ended by signal " + std::to_string(-code);
    } else {
        reply.Failure = how.What + " ended with status " + std::to_string(code);
    }
    return reply;
}
