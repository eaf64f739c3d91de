// SPDX-License-Identifier: GPL-2.0-or-later
// Shell quoting, the child's status as /bin/sh reports it, and the exact xterm argument vector
// and descriptors.
#include "terminal_runner.h"

#include "child_process.h"
#include "environment.h"
#include "image_arguments.h"
#include "stand_in.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A wait for a child that never ends would hold the case until CTest's limit: every call that
// waits is made in a child process of its own, bounded in time, and whatever it started goes
// with that process's group when the call is done with, whether it ended or not.
constexpr Clock::duration kWaitBound = std::chrono::seconds(10);

// What call returns, made in a child process; nothing, with the reason added to the test's
// failures, when it did not end within kWaitBound or crashed.
std::optional<std::string> Bounded(const std::string &what,
                                   const std::function<std::string()> &call)
{
    ChildCall how;
    how.What = what;
    how.Timeout = kWaitBound;
    const ChildReply reply = RunInChild(call, how);
    if (!reply.Text)
        ADD_FAILURE() << reply.Failure;
    return reply.Text;
}

// The status the call returns, bounded as Bounded is.
std::optional<int> BoundedStatus(const char *what, const std::function<int()> &call)
{
    const std::optional<std::string> status = Bounded(what, [&] { return std::to_string(call()); });
    return status ? std::optional<int>(std::stoi(*status)) : std::nullopt;
}

std::optional<int> ShellStatus(const std::string &commandLine)
{
    return BoundedStatus("RunShellCommand", [&] { return RunShellCommand(commandLine); });
}

std::optional<int> TerminalStatus(const TerminalJob &job)
{
    return BoundedStatus("RunInTerminal", [&] { return RunInTerminal(job); });
}

// A recorder; Run passes arguments to it through RunShellCommand quoted with QuoteForShell and
// returns what it received.
class RecorderFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_standIns.AddRecorder("recorder"); }

    Args Run(const Args &arguments)
    {
        std::string line = QuoteForShell(m_standIns.PathOf("recorder"));
        for (const std::string &a : arguments)
            line += ' ' + QuoteForShell(a);
        const int runs = m_standIns.Runs();
        EXPECT_EQ(ShellStatus(line), std::optional<int>(0)) << line;
        EXPECT_EQ(m_standIns.Runs(), runs + 1) << "the recorder did not run";
        return m_standIns.Arguments();
    }

    StandIns m_standIns;
};

// ---------------------------------------------------------------------------------------------
// QuoteForShell

struct QuoteCase
{
    std::string Name;
    std::string Text;
    std::string Quoted;
};

// Test listings show the case name rather than the bytes of the row.
void PrintTo(const QuoteCase &c, std::ostream *out)
{
    *out << c.Name;
}

class QuoteForShellTest : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteForShellTest, ExactText)
{
    EXPECT_EQ(QuoteForShell(GetParam().Text), GetParam().Quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteForShellTest,
    ::testing::Values(QuoteCase{"Empty", "", "''"}, QuoteCase{"Word", "abc", "'abc'"},
                      QuoteCase{"Blank", " ", "' '"}, QuoteCase{"InnerQuote", "it's", "'it'\\''s'"},
                      QuoteCase{"OnlyQuote", "'", "''\\'''"},
                      QuoteCase{"TwoQuotes", "''", "''\\'''\\'''"},
                      QuoteCase{"QuotesAtEnds", "'a'", "''\\''a'\\'''"},
                      QuoteCase{"DoubleQuotesBackslashDollar", "\"\\$x`", "'\"\\$x`'"},
                      QuoteCase{"Newline", "a\nb", "'a\nb'"}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// The real /bin/sh hands every quoted argument on unchanged

struct NastyCase
{
    std::string Name;
    std::string Text;
};

void PrintTo(const NastyCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ShellRoundTripTest : public RecorderFixture, public ::testing::WithParamInterface<NastyCase>
{
};

TEST_P(ShellRoundTripTest, ArgumentArrivesUnchanged)
{
    const std::string &text = GetParam().Text;
    EXPECT_EQ(Run({text}), Args{text});
    // Also between neighbours, so that nothing leaks across argument boundaries.
    EXPECT_EQ(Run({"before", text, "after"}), (Args{"before", text, "after"}));
}

INSTANTIATE_TEST_SUITE_P(
    Nasty, ShellRoundTripTest,
    ::testing::Values(
        NastyCase{"Empty", ""}, NastyCase{"Blanks", "  two  blanks "},
        NastyCase{"SingleQuote", "it's"}, NastyCase{"OnlySingleQuotes", "'''"},
        NastyCase{"DoubleQuote", "say \"hi\""}, NastyCase{"Backslashes", "a\\b\\\\c\\"},
        NastyCase{"BackslashN", "\\n\\0\\t"}, NastyCase{"Dollar", "$HOME $1 $@ $$ $"},
        NastyCase{"Backquote", "`id`"}, NastyCase{"CommandSubstitution", "$(id)"},
        NastyCase{"Semicolon", "a; exit 9"}, NastyCase{"Ampersand", "a & b && c || d | e"},
        NastyCase{"Redirection", "> x < y 2>&1"}, NastyCase{"Globs", "* ? [a-z] /*"},
        NastyCase{"TildeAtStart", "~"}, NastyCase{"TildeUser", "~root/x"},
        NastyCase{"Newline", "line1\nline2\n"}, NastyCase{"Tab", "\tx\t"},
        NastyCase{"Hash", "# comment"}, NastyCase{"Braces", "{a,b} ${x:-y}"},
        NastyCase{"Percent", "%s %d %%"}, NastyCase{"LeadingDash", "-n"},
        NastyCase{"DoubleDash", "--"}, NastyCase{"Utf8", "caf\xc3\xa9 \xe2\x82\xac"},
        NastyCase{"InvalidUtf8", "\xff\xfe\x80\xc3"},
        NastyCase{"ControlBytes", "\x01\x02\x1b[31m\x7f"}, NastyCase{"EscapedQuoteMix", "'\\''"}),
    [](const auto &info) { return info.param.Name; });

TEST_F(RecorderFixture, RandomBytesRoundTrip)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int batch = 0; batch < 4; ++batch) {
        Args arguments;
        for (int n = 0; n < 100; ++n) {
            std::string text(static_cast<std::size_t>(length(random)), '\0');
            for (char &c : text)
                c = static_cast<char>(byte(random));
            arguments.push_back(text);
        }
        ASSERT_EQ(Run(arguments), arguments) << "batch " << batch;
    }
}

// ---------------------------------------------------------------------------------------------
// RunShellCommand statuses

struct StatusCase
{
    std::string Name;
    std::string CommandLine;
    int Status;
};

void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ShellStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(ShellStatusTest, DecodedStatus)
{
    EXPECT_EQ(ShellStatus(GetParam().CommandLine), std::optional<int>(GetParam().Status));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShellStatusTest,
    ::testing::Values(
        StatusCase{"Exit0", "exit 0", 0}, StatusCase{"Exit3", "exit 3", 3},
        StatusCase{"Exit255", "exit 255", 255}, StatusCase{"Exit256WrapsToZero", "exit 256", 0},
        StatusCase{"LastCommandDecides", "true; false", 1}, StatusCase{"Kill9", "kill -9 $$", -9},
        StatusCase{"KillTerm", "kill -TERM $$", -15}, StatusCase{"KillHup", "kill -HUP $$", -1},
        StatusCase{"CommandNotFound", "quillpress-no-such-program-4711", 127},
        StatusCase{"SyntaxError", "if", 2},
        // One argument past the kernel's bound on a single one (MAX_ARG_STRLEN, 128 KiB) makes
        // execve fail with E2BIG: /bin/sh is not started, where it would have ended with 3.
        StatusCase{"ShellThatCannotBeStarted", "exit 3 #" + std::string(200'000, 'x'), 127}),
    [](const auto &info) { return info.param.Name; });

TEST(RunShellCommand, FileThatIsNotExecutable)
{
    TempDir dir;
    WriteFile(dir / "plain", "exit 0\n");
    ASSERT_EQ(::chmod((dir / "plain").c_str(), 0644), 0);
    EXPECT_EQ(ShellStatus(QuoteForShell(dir / "plain")), std::optional<int>(126));
}

TEST(RunShellCommand, CoreDumpingSignal)
{
    // Whether a core image is written depends on the system; the status tells either way.
    TempDir dir;
    const std::optional<int> status =
        ShellStatus("cd " + QuoteForShell(dir.Path()) +
                    " && { ulimit -c unlimited 2>/dev/null; kill -SEGV $$; }");
    EXPECT_TRUE(status == -11 || status == -(11 + 128)) << testing::PrintToString(status);
}

TEST(RunShellCommand, ReturnsOnlyAfterTheChildEnded)
{
    TempDir dir;
    const std::string marker = dir / "done";
    // The status, then whether anything is left to reap.
    const std::optional<std::string> outcome = Bounded("RunShellCommand", [&marker] {
        const int status = RunShellCommand("sleep 0.3; echo finished > " + QuoteForShell(marker));
        int waitStatus = 0;
        errno = 0;
        const bool nothingLeft = ::waitpid(-1, &waitStatus, WNOHANG) == -1 && errno == ECHILD;
        return std::to_string(status) + (nothingLeft ? " nothing left" : " a child left");
    });
    EXPECT_EQ(outcome, std::optional<std::string>("0 nothing left"));
    EXPECT_EQ(ReadFile(marker), "finished\n");
}

TEST(RunShellCommand, LeavesOtherChildrenAlone)
{
    // A child of the caller that ends first is not taken for the shell: the shell's status, then
    // the other child's as the caller reaps it.
    const std::optional<std::string> outcome = Bounded("RunShellCommand", [] {
        const pid_t other = ::fork();
        if (other == 0)
            ::_exit(7);
        const int status = RunShellCommand("sleep 0.2; exit 5");
        int otherStatus = 0;
        const bool reaped =
            other > 0 && ::waitpid(other, &otherStatus, 0) == other && WIFEXITED(otherStatus);
        return std::to_string(status) + " " +
               (reaped ? std::to_string(WEXITSTATUS(otherStatus)) : std::string("not reaped"));
    });
    EXPECT_EQ(outcome, std::optional<std::string>("5 7"));
}

void IgnoreAlarm(int) {}

TEST(RunShellCommand, InterruptedWaitIsResumed)
{
    // A signal caught while waiting (no SA_RESTART) interrupts waitpid; the wait goes on. The
    // handler and the timer are set in the child that makes the call, and go with it.
    const std::optional<std::string> status = Bounded("RunShellCommand", [] {
        struct sigaction action = {};
        action.sa_handler = IgnoreAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        if (::sigaction(SIGALRM, &action, nullptr) != 0)
            return std::string("sigaction failed");
        itimerval timer = {};
        timer.it_value.tv_usec = 50'000;
        timer.it_interval.tv_usec = 50'000;
        if (::setitimer(ITIMER_REAL, &timer, nullptr) != 0)
            return std::string("setitimer failed");
        const int status = RunShellCommand("sleep 0.4; exit 4");
        const itimerval stop = {};
        ::setitimer(ITIMER_REAL, &stop, nullptr);
        return std::to_string(status);
    });
    EXPECT_EQ(status, std::optional<std::string>("4"));
}

TEST(RunShellCommand, ChildSeesTheEnvironment)
{
    TempDir dir;
    ScopedEnv value("QP_SHELL_VALUE", "a b'c");
    EXPECT_EQ(ShellStatus("printf %s \"$QP_SHELL_VALUE\" > " + QuoteForShell(dir / "out")),
              std::optional<int>(0));
    EXPECT_EQ(ReadFile(dir / "out"), "a b'c");
}

// ---------------------------------------------------------------------------------------------
// DecodeWaitStatus with statuses made by hand, in the layout Linux uses

struct WaitCase
{
    std::string Name;
    int WaitStatus;
    int Decoded;
};

void PrintTo(const WaitCase &c, std::ostream *out)
{
    *out << c.Name;
}

class DecodeWaitStatusTest : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(DecodeWaitStatusTest, Decoded)
{
    EXPECT_EQ(DecodeWaitStatus(GetParam().WaitStatus), GetParam().Decoded);
}

constexpr int Exited(int code)
{
    return code << 8;
}
constexpr int Signalled(int signal)
{
    return signal;
}
constexpr int Dumped(int signal)
{
    return signal | 0x80;
}
constexpr int Stopped(int signal)
{
    return (signal << 8) | 0x7f;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DecodeWaitStatusTest,
    ::testing::Values(WaitCase{"Exit0", Exited(0), 0}, WaitCase{"Exit1", Exited(1), 1},
                      WaitCase{"Exit127", Exited(127), 127}, WaitCase{"Exit255", Exited(255), 255},
                      WaitCase{"Killed", Signalled(SIGKILL), -9},
                      WaitCase{"Terminated", Signalled(SIGTERM), -15},
                      WaitCase{"Hangup", Signalled(SIGHUP), -1},
                      WaitCase{"SegvWithCore", Dumped(SIGSEGV), -(11 + 128)},
                      WaitCase{"AbortWithCore", Dumped(SIGABRT), -(6 + 128)},
                      WaitCase{"Stopped", Stopped(SIGSTOP), -1}, WaitCase{"Continued", 0xffff, -1}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// RunInTerminal with a stand-in xterm first on the search path

class TerminalFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_standIns.AddRecorder("xterm"); }

    Args Recorded() { return m_standIns.Arguments(); }

    TempDir m_dir;
    StandIns m_standIns;
};

TEST_F(TerminalFixture, ExactArgumentVector)
{
    TerminalJob job;
    job.WindowTitle = "Burn ISO";
    job.Program = "mkisofs";
    job.Arguments = {"-J",
                     "-V",
                     "",
                     "-o",
                     "/tmp/my disc's \"1\".iso",
                     "back\\slash",
                     "$HOME",
                     "`id`",
                     "a;b",
                     "*",
                     "",
                     " ",
                     "tab\there",
                     "new\nline"};

    EXPECT_EQ(TerminalStatus(job), std::optional<int>(0));
    Args expected = TerminalArguments("Burn ISO");
    expected.insert(expected.end(), job.Arguments.begin(), job.Arguments.end());
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(TerminalFixture, NoArguments)
{
    TerminalJob job;
    job.WindowTitle = "Build VIDEO-DVD";
    job.Program = "mkisofs";
    EXPECT_EQ(TerminalStatus(job), std::optional<int>(0));
    EXPECT_EQ(Recorded(), TerminalArguments("Build VIDEO-DVD"));
}

TEST_F(TerminalFixture, InjectionProbesRunNothing)
{
    // The probe file each injected command would make.
    const std::string bare = m_dir / "P";
    const Args probes = {"$(touch " + bare + ")",
                         "`touch " + bare + "`",
                         "; touch " + bare,
                         "' ; touch " + bare + " ; '",
                         "\" ; touch " + bare + " ; \"",
                         "'$(touch " + bare + ")'",
                         "&& touch " + bare,
                         "| touch " + bare,
                         "\n touch " + bare};
    TerminalJob job;
    job.WindowTitle = "$(touch " + bare + ")' ; touch " + bare + " ; '";
    job.Program = "mkisofs; touch " + bare;
    job.Arguments = probes;

    EXPECT_EQ(TerminalStatus(job), std::optional<int>(0));
    EXPECT_FALSE(Exists(bare)) << "an injected command ran";
    Args expected = {"-T", job.WindowTitle, "-hold", "-e", job.Program};
    expected.insert(expected.end(), probes.begin(), probes.end());
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(TerminalFixture, OnlyTheStandardDescriptorsReachTheTerminal)
{
    // A folder is held open while the terminal starts, as the window holds its X connection; it
    // is opened close-on-exec, as every descriptor of the program is.
    const std::optional<std::string> status = Bounded("RunInTerminal", [this] {
        MarkDescriptorsCloseOnExec();
        const int folder = ::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int status = RunInTerminal({"Burn ISO", "mkisofs", {"-J"}});
        ::close(folder);
        return folder < 0 ? std::string("no folder opened") : std::to_string(status);
    });
    EXPECT_EQ(status, std::optional<std::string>("0"));
    EXPECT_EQ(m_standIns.Descriptors(), kStandardDescriptors);
    Args expected = TerminalArguments("Burn ISO");
    expected.push_back("-J");
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(TerminalFixture, StandInExitStatusIsReturned)
{
    m_standIns.AddRecorder("xterm", 42);
    TerminalJob job{"Burn ISO", "mkisofs", {"-J"}};
    EXPECT_EQ(TerminalStatus(job), std::optional<int>(42));
}

TEST(RunInTerminal, NoTerminalOnSearchPath)
{
    TempDir empty;
    ScopedEnv path("PATH", empty.Path());
    TerminalJob job{"Burn ISO", "mkisofs", {"-J", "-o", "/tmp/x.iso", "/tmp"}};
    EXPECT_EQ(TerminalStatus(job), std::optional<int>(127));
}

} // namespace
