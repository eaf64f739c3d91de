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

namespace {

using namespace std::chrono_literals;

// Whether the process still runs: listed, and not only waiting to be reaped.
bool Running(pid_t pid)
{
    const std::optional<ProcessInfo> info = InfoOf(pid);
    return info && info->State != 'Z';
}

TEST(StartedProgramTest, AProcessThatOutlivesTheProgramFailsTheTestAndIsKilled)
{
    TempDir dir;
    // The shell starts a process in a session of its own, out of its process group, and ends.
    // That process is what is left running: it waits for nothing and never ends by itself, so
    // only the check's kill (or this test's, below, when the check fails) ends it.
    const std::string pidFile = dir / "left.pid";
    const std::vector<std::string> words = {
        "sh", "-c", "setsid sleep infinity </dev/null >/dev/null 2>&1 & echo $! >" + pidFile};
    EXPECT_NONFATAL_FAILURE(
        {
            Process shell(words, ProgramEnvironment(dir), dir / "out.txt", dir / "err.txt");
            shell.WaitForExit();
        },
        "left running after sh ended:");
    const pid_t left = std::stoi(ReadFile(pidFile));
    EXPECT_TRUE(WaitUntil([left] { return !Running(left); }, 5s))
        << "the process left running, " << left << ", was not killed";
    ::kill(left, SIGKILL);
}

} // namespace
