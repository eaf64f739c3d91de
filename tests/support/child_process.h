// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers for work done in a child process: its changes to limits, credentials or signal
// handling stay there, a call that does not end is bounded in time, and nothing it started is
// left running once the test is done with it.
#pragma once

#include "wait_until.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A forked child that leads a process group of its own, so that whatever it starts (a shell, a
// terminal) is in that group too. When the object goes, the group is killed and the child
// reaped, whether it ended or not: a failed test leaves no process behind.
class ChildProcess
{
public:
    // Forks; the child takes the user if given (no supplementary groups, its group the same
    // number; status 126 when it cannot), then runs body and ends with its return value. body
    // runs in a copy of a single-threaded test process and may exec.
    explicit ChildProcess(const std::function<int()> &body,
                          std::optional<uid_t> user = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Whether the fork succeeded.
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The exit status once the child has ended (minus the signal number when a signal ended
    // it), or nothing while it runs or when it was never started. Once it has ended, what is
    // left of its group is killed before it is reaped.
    std::optional<int> ExitStatus();

    // ExitStatus() once the child has ended or the timeout has passed, whichever comes first.
    std::optional<int> WaitForExit(Clock::duration timeout = std::chrono::seconds(15));

    // Kills the child's whole group and reaps the child, unless it has been reaped already.
    void Kill();

private:
    void Reap();

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

struct ChildCall
{
    // What the call does, as the failure text names it: "the folder walk of /tmp/x".
    std::string What = "the call in the child";
    // The user the child becomes before the call.
    std::optional<uid_t> User;
    // How long the call may take; past it the child's group is killed.
    Clock::duration Timeout = std::chrono::seconds(20);
};

struct ChildReply
{
    // What the call returned; nothing when the child did not end with a reply.
    std::optional<std::string> Text;
    // Why there is no reply, for a failure message: "the folder walk of /tmp/x did not end
    // within 5 s", "... ended by signal 11".
    std::string Failure;
    // The child could not take the user.
    bool UserRefused = false;
};

// A pipe's reading end, and the text that what is read from it is added to.
struct PipeReading
{
    int Fd;
    std::string *Text;
};

// Reads each pipe into its text until every pipe has ended (all its writers have closed it) or
// the deadline has passed, then closes them; true when every pipe ended in time.
bool ReadPipesUntil(const std::vector<PipeReading> &pipes, Clock::time_point deadline);

// Runs call in a ChildProcess and hands back the text it returns, read through a pipe. An
// exception escaping call, a crash, a refused user or the time bound passing gives no text and
// says why in Failure.
ChildReply RunInChild(const std::function<std::string()> &call, const ChildCall &how = {});

// For a test process that cannot fork for each case (the window's, which holds Qt's threads):
// while the object lives, the process adopts the orphans of what it starts (it is their
// subreaper), and when the object goes, every child still there, adopted ones included, is
// killed by its id and reaped, until none is left. A terminal that a shell started for the
// case, found or not, goes with it.
class ChildrenEnded
{
public:
    ChildrenEnded();
    ~ChildrenEnded();
    ChildrenEnded(const ChildrenEnded &) = delete;
    ChildrenEnded &operator=(const ChildrenEnded &) = delete;
};

struct ChildInfo
{
    pid_t Pid;
    char State; // as /proc tells it: 'Z' for one that has ended and waits to be reaped
};

// The children of this process, ended or not, as /proc lists them.
std::vector<ChildInfo> Children();

// The unprivileged user a test takes where root would pass a permission check.
inline constexpr uid_t kNobody = 65534;
