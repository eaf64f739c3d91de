// SPDX-License-Identifier: GPL-2.0-or-later
// The check that a started program leaves nothing running: a process that carries the
// program's entry in its environment and outlives it is a test failure, and is killed. And the
// environment for a program started as another user: its runtime folder and its copy of the X
// authority file, in the program's folder and given to that user.
#include "environment.h"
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
#include <unistd.h>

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

using namespace std::string_literals;

// An X authority file's bytes, which hold NULs as a real one does.
const std::string kAuthority = "\x01\x00\x00\x04host\x00\x02"
                               "61\x00\x12MIT-MAGIC-COOKIE-1"s;

// The values of the entries of the name in an environment, in their order.
std::vector<std::string> ValuesOf(const std::vector<std::string> &environment,
                                  const std::string &name)
{
    std::vector<std::string> values;
    for (const std::string &entry : environment) {
        if (entry.starts_with(name + "="))
            values.push_back(entry.substr(name.size() + 1));
    }
    return values;
}

// ProgramEnvironment for another user while XAUTHORITY names a file of this process's, readable
// by its owner alone, as xvfb-run makes it. The other user is uid 65534 when the tests run as
// root; an ordinary user cannot give a file away, and is the other user itself, so that the
// entries and modes are still checked, and the owner where the suite runs as root.
class OtherUserEnvironment : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(m_authority, kAuthority);
        ASSERT_EQ(::chmod(m_authority.c_str(), 0600), 0);
        const ScopedEnv named("XAUTHORITY", m_authority);
        m_environment = ProgramEnvironment(m_dir, m_user);
    }

    const TempDir m_dir;
    const uid_t m_user = ::geteuid() == 0 ? kNobody : ::geteuid();
    std::vector<std::string> m_environment;

private:
    const TempDir m_fixture;
    const std::string m_authority = m_fixture / "Xauthority";
};

// A file or folder that the environment names for the other user in place of this process's.
struct HandedCase
{
    const char *Name;
    const char *Variable;
    const char *What;
    mode_t Mode; // its type and permissions
};

void PrintTo(const HandedCase &c, std::ostream *out)
{
    *out << c.Name;
}

class HandedToTheUserTest : public OtherUserEnvironment,
                            public testing::WithParamInterface<HandedCase>
{
};

TEST_P(HandedToTheUserTest, LiesInTheFolderOwnedByTheUser)
{
    const HandedCase &c = GetParam();
    const std::vector<std::string> values = ValuesOf(m_environment, c.Variable);
    ASSERT_EQ(values.size(), 1u) << "the environment does not name " << c.What << " in one "
                                 << c.Variable << " entry";
    const std::string &path = values.front();
    EXPECT_TRUE(path.starts_with(m_dir.Path() + "/"))
        << c.What << " " << path << " lies outside the program's folder " << m_dir.Path();
    struct stat status = {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0) << c.What << " " << path << " was not made";
    EXPECT_EQ(status.st_uid, m_user) << c.What << " " << path << " is not given to uid " << m_user
                                     << ", the user the environment is for";
    EXPECT_EQ(status.st_mode, c.Mode) << std::oct << c.What << " " << path << " is of mode "
                                      << status.st_mode << ", not " << c.Mode;
}

INSTANTIATE_TEST_SUITE_P(StartedProgramTest, HandedToTheUserTest,
                         testing::Values(HandedCase{"RuntimeFolder", "XDG_RUNTIME_DIR",
                                                    "the runtime folder", S_IFDIR | 0700},
                                         HandedCase{"XAuthorityCopy", "XAUTHORITY",
                                                    "the X authority file's copy", S_IFREG | 0600}),
                         [](const testing::TestParamInfo<HandedCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(OtherUserEnvironment, XAuthorityCopyHoldsTheFile)
{
    const std::vector<std::string> values = ValuesOf(m_environment, "XAUTHORITY");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(ReadFile(values.front()), kAuthority)
        << "the X authority file's copy does not hold the file's bytes";
}

} // namespace
