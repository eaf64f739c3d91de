// SPDX-License-Identifier: GPL-2.0-or-later
// The check that a started program leaves nothing running: a process that carries the
// program's entry in its environment and outlives it is a test failure, and is killed.
#include "process_table.h"
#include "started_program.h"
#include "temp_dir.h"
#include "wait_until.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Whether the process still runs: listed, and not only waiting to be reaped.
bool Running(pid_t pid)
{
    const std::optional<ProcessInfo> info = InfoOf(pid);
    return info && info->State != 'Z';
}

// What the shell leaves running, started in a session of its own, out of its process group. It
// waits for nothing and never ends by itself, so only the check's kill (or the test's, when the
// check fails) ends it.
struct LeftCase
{
    const char *Name;
    std::string Script; // what the program left running does once it has written its id
};

void PrintTo(const LeftCase &c, std::ostream *out)
{
    *out << c.Name;
}

class LeftRunningTest : public testing::TestWithParam<LeftCase>
{
};

TEST_P(LeftRunningTest, FailsTheTestAndIsKilled)
{
    TempDir dir;
    // The process writes its id once it runs in its own session and then tells the shell through
    // a pipe, and the shell ends only once told (or once the shell's wait is over): the shell's
    // whole process group is killed when the shell ends, and a process that has not left it yet
    // would end with it.
    const std::string pidFile = dir / "left.pid";
    const std::string ready = dir / "ready";
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    const std::string script = dir / "left";
    WriteFile(script, "#!/bin/sh\n[ -e " + pidFile + " ] || { echo $$ >" + pidFile + "; echo >" +
                          ready + "; }\n" + GetParam().Script + "\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const std::vector<std::string> words = {
        "sh", "-c", "setsid " + script + " </dev/null >/dev/null 2>&1 & read told <" + ready};
    EXPECT_NONFATAL_FAILURE(
        {
            Process shell(words, ProgramEnvironment(dir), dir / "out.txt", dir / "err.txt");
            shell.WaitForExit();
        },
        "left running after sh ended:");
    const std::string written = ReadFile(pidFile);
    ASSERT_FALSE(written.empty()) << "the process to be left running did not start";
    const pid_t left = std::stoi(written);
    EXPECT_TRUE(WaitUntil([left] { return !Running(left); }, 5s))
        << "the process left running, " << left << ", was not killed";
    ::kill(left, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    StartedProgramTest, LeftRunningTest,
    testing::Values(LeftCase{"Sleeping", "exec sleep infinity"},
                    // Most of its time it is between two programs, when its environment reads
                    // as empty: the check must find it all the same.
                    LeftCase{"StartingOneProgramAfterAnother", "exec \"$0\""}),
    [](const testing::TestParamInfo<LeftCase> &info) { return std::string(info.param.Name); });

} // namespace
