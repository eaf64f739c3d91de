// SPDX-License-Identifier: GPL-2.0-or-later
// The check that a started program leaves nothing running: a process that carries the
// program's entry in its environment and outlives it is a test failure, and is killed.
#include "process_table.h"
#include "started_program.h"
#include "temp_dir.h"
#include "wait_until.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <signal.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

std::vector<std::string> ThisEnvironment()
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    return environment;
}

// Whether the process still runs: listed, and not only waiting to be reaped.
bool Running(pid_t pid)
{
    const std::optional<ProcessInfo> info = InfoOf(pid);
    return info && info->State != 'Z';
}

TEST(StartedProgramTest, AProcessThatOutlivesTheProgramFailsTheTestAndIsKilled)
{
    TempDir dir;
    // The shell starts a sleeper in a session of its own, out of its process group, and ends.
    const std::string pidFile = dir / "left.pid";
    const std::vector<std::string> words = {
        "sh", "-c", "setsid sleep 60 </dev/null >/dev/null 2>&1 & echo $! >" + pidFile};
    EXPECT_NONFATAL_FAILURE(
        {
            Process shell(words, ThisEnvironment(), dir / "out.txt", dir / "err.txt");
            shell.WaitForExit();
        },
        "left running after sh ended:");
    const pid_t left = std::stoi(ReadFile(pidFile));
    EXPECT_TRUE(WaitUntil([left] { return !Running(left); }, 5s))
        << "the process left running, " << left << ", was not killed";
    ::kill(left, SIGKILL);
}

} // namespace
