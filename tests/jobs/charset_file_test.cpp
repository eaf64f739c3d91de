// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the first line of the charset file, its errors, and where the file is looked for.
#include "charset_file.h"

#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The message of the InOutError that ReadCharsetLine throws for path, or "no error: <line>".
std::string ReadOutcome(const std::string &path)
{
    try {
        return "no error: " + ReadCharsetLine(path);
    } catch (const InOutError &error) {
        return error.what();
    }
}

// LoadCharsetLine's outcome for path: "absent", "line: <line>", or the message it throws.
std::string LoadOutcome(const std::string &path)
{
    try {
        const std::optional<std::string> line = LoadCharsetLine(path);
        return line ? "line: " + *line : "absent";
    } catch (const InOutError &error) {
        return error.what();
    }
}

// ReadOutcome as seen by the unprivileged user 65534, in a child process.
std::string ReadOutcomeAsNobody(const std::string &path)
{
    ChildCall how;
    how.What = "reading " + path + " as user " + std::to_string(kNobody);
    how.User = kNobody;
    const ChildReply reply = RunInChild([&path] { return ReadOutcome(path); }, how);
    return reply.Text.value_or(reply.Failure);
}

// ---------------------------------------------------------------------------------------------
// ReadCharsetLine: the bytes up to the first line end

struct LineCase
{
    std::string Name;
    std::string Contents;
    std::string Line;
};

// Test listings show the case name rather than the bytes of the row.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ReadCharsetLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ReadCharsetLineTest, FirstLine)
{
    TempDir dir;
    WriteFile(dir / "charset", GetParam().Contents);
    EXPECT_EQ(ReadCharsetLine(dir / "charset"), GetParam().Line);
}

const std::size_t kBuffer = 16384;

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadCharsetLineTest,
    ::testing::Values(
        LineCase{"NoLineEnd", "abc", "abc"}, LineCase{"LineFeed", "abc\ndef", "abc"},
        LineCase{"CarriageReturnLineFeed", "abc\r\ndef", "abc"},
        LineCase{"CarriageReturn", "abc\rdef", "abc"},
        LineCase{"LineFeedThenCarriageReturn", "abc\n\rdef", "abc"},
        LineCase{"TrailingLineFeed", "abc\n", "abc"},
        LineCase{"TrailingCarriageReturn", "abc\r", "abc"}, LineCase{"Empty", "", ""},
        LineCase{"LeadingLineFeed", "\nabc", ""}, LineCase{"LeadingCarriageReturn", "\rabc", ""},
        LineCase{"OnlyCrLf", "\r\n", ""},
        LineCase{"BlanksKept", " \t-input-charset utf-8 \t\n-x", " \t-input-charset utf-8 \t"},
        LineCase{"NulBytesKept", std::string("a\0b\0\n", 5), std::string("a\0b\0", 4)},
        LineCase{"InvalidUtf8Kept", "\xff\xfe\x80z\n", "\xff\xfe\x80z"},
        LineCase{"OtherControlsKept", "a\vb\fc\x1b\n", "a\vb\fc\x1b"},
        LineCase{"LongLineWithoutEnd", std::string(100000, 'x'), std::string(100000, 'x')},
        LineCase{"LongLineWithEnd", std::string(100000, 'y') + "\nrest", std::string(100000, 'y')},
        LineCase{"LineFeedJustAfterBuffer", std::string(kBuffer, 'a') + "\nrest",
                 std::string(kBuffer, 'a')},
        LineCase{"LineFeedLastInBuffer", std::string(kBuffer - 1, 'a') + "\nrest",
                 std::string(kBuffer - 1, 'a')},
        LineCase{"CarriageReturnLastInBuffer", std::string(kBuffer - 1, 'a') + "\r\nrest",
                 std::string(kBuffer - 1, 'a')},
        LineCase{"CarriageReturnLastInBufferAtFileEnd", std::string(kBuffer - 1, 'a') + "\r",
                 std::string(kBuffer - 1, 'a')},
        LineCase{"CarriageReturnJustAfterBuffer", std::string(kBuffer, 'a') + "\r\nrest",
                 std::string(kBuffer, 'a')},
        LineCase{"ExactlyOneBuffer", std::string(kBuffer, 'b'), std::string(kBuffer, 'b')},
        LineCase{"CarriageReturnInThirdBuffer", std::string(2 * kBuffer + 5, 'c') + "\rrest",
                 std::string(2 * kBuffer + 5, 'c')}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// Reading and loading what the path leads to: errors, absence and the line

struct PathCase
{
    std::string Name;
    std::string Path; // relative to the fixture's folder
    std::string Read; // ReadOutcome
    std::string Load; // LoadOutcome
};

void PrintTo(const PathCase &c, std::ostream *out)
{
    *out << c.Name;
}

// A folder holding: a link "dangling" to nothing, a folder "folder", a file "plain", a file
// "two-lines" ending its lines in CR LF, an empty file "empty", and a link "linked" to
// "elsewhere/options".
class CharsetPathTest : public ::testing::TestWithParam<PathCase>
{
protected:
    void SetUp() override
    {
        MakeSymlink(m_dir / "gone", m_dir / "dangling");
        MakeDir(m_dir / "folder");
        WriteFile(m_dir / "plain", "x\n");
        WriteFile(m_dir / "two-lines", "-input-charset iso8859-1\r\n-other\n");
        WriteFile(m_dir / "empty", "");
        MakeDir(m_dir / "elsewhere");
        WriteFile(m_dir / "elsewhere/options", "-input-charset utf-8\nsecond\n");
        MakeSymlink(m_dir / "elsewhere/options", m_dir / "linked");
    }

    TempDir m_dir;
};

TEST_P(CharsetPathTest, ReadAndLoaded)
{
    EXPECT_EQ(ReadOutcome(m_dir / GetParam().Path), GetParam().Read);
    EXPECT_EQ(LoadOutcome(m_dir / GetParam().Path), GetParam().Load);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CharsetPathTest,
    ::testing::Values(
        PathCase{"Missing", "charset", "File not found", "absent"},
        PathCase{"MissingFolder", "no-such-folder/charset", "File not found", "absent"},
        PathCase{"DanglingSymlink", "dangling", "File not found", "absent"},
        PathCase{"Directory", "folder", "Access denied", "Access denied"},
        // Errors other than the two named ones carry the system's text.
        PathCase{"FileInPlaceOfFolder", "plain/charset", std::strerror(ENOTDIR), "absent"},
        PathCase{"PresentFile", "two-lines", "no error: -input-charset iso8859-1",
                 "line: -input-charset iso8859-1"},
        PathCase{"EmptyFile", "empty", "no error: ", "line: "},
        PathCase{"SymlinkToReadableFile", "linked", "no error: -input-charset utf-8",
                 "line: -input-charset utf-8"}),
    [](const auto &info) { return info.param.Name; });

TEST(ReadCharsetLineErrors, ErrorIsARuntimeError)
{
    TempDir dir;
    EXPECT_THROW(ReadCharsetLine(dir / "charset"), std::runtime_error);
}

// Root reads any file, so when the tests run as root the unreadable case runs as user 65534.
class UnreadableFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
        WriteFile(m_dir / "readable", "-input-charset utf-8\n");
        WriteFile(m_dir / "unreadable", "-input-charset utf-8\n");
        ASSERT_EQ(::chmod((m_dir / "readable").c_str(), 0644), 0);
        ASSERT_EQ(::chmod((m_dir / "unreadable").c_str(), 0000), 0);
    }

    std::string Outcome(const std::string &path)
    {
        return ::geteuid() == 0 ? ReadOutcomeAsNobody(path) : ReadOutcome(path);
    }

    TempDir m_dir;
};

TEST_F(UnreadableFileTest, AccessDenied)
{
    // The readable neighbour shows that the folder itself can be reached by the reading user.
    ASSERT_EQ(Outcome(m_dir / "readable"), "no error: -input-charset utf-8")
        << "the reading user (uid " << kNobody << " when run as root) cannot reach " << m_dir.Path()
        << ": the temporary folder and those above it must be searchable by every user";
    EXPECT_EQ(Outcome(m_dir / "unreadable"), "Access denied");
}

// ---------------------------------------------------------------------------------------------
// A charset file that makes the reader wait: a FIFO whose writer pauses in the middle of the line

enum class Pause { InterruptedBySignals, ReportedAsWouldBlock };

struct PauseCase
{
    std::string Name;
    Pause How;
};

void PrintTo(const PauseCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CharsetFifoTest : public ::testing::TestWithParam<PauseCase>
{
};

void IgnoreAlarm(int) {}

// The descriptor other than skip that this process holds open on path; -1 when there is none.
int DescriptorOn(const std::string &path, int skip)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename());
        std::error_code error;
        if (fd != skip && std::filesystem::read_symlink(entry.path(), error) == path)
            return fd;
    }
    return -1;
}

// ReadOutcome of the FIFO at path, read on a thread of its own while this thread writes the
// first line in two pieces with a pause between them, then whether the reader's descriptor was
// closed on exec. During the pause a timer signal, caught without SA_RESTART, interrupts the
// blocked read, or the reader's descriptor is made non-blocking so that its reads report that
// they would block. Runs in a child process: the signal handling, the timer and the thread go
// with it.
std::string ReadThroughPause(const std::string &path, Pause how)
{
    struct sigaction action = {};
    action.sa_handler = IgnoreAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (::sigaction(SIGALRM, &action, nullptr) != 0)
        return "sigaction failed";
    // A reader that gave up closes the FIFO; the writes after it then fail instead of killing.
    ::signal(SIGPIPE, SIG_IGN);

    std::string outcome = "the reader did not end";
    std::thread reader([&] { outcome = ReadOutcome(path); });
    // The timer's signals go to the reader, the one thread that does not block them.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);

    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    int readerFd = -1;
    WaitUntil([&] { return (readerFd = DescriptorOn(path, writer)) >= 0; },
              std::chrono::seconds(5));
    const bool closedOnExec = readerFd >= 0 && (::fcntl(readerFd, F_GETFD) & FD_CLOEXEC) != 0;
    if (how == Pause::ReportedAsWouldBlock && readerFd >= 0)
        ::fcntl(readerFd, F_SETFL, ::fcntl(readerFd, F_GETFL) | O_NONBLOCK);

    (void)!::write(writer, "-input-", 7);
    if (how == Pause::InterruptedBySignals) {
        itimerval timer = {};
        timer.it_value.tv_usec = 20'000;
        timer.it_interval.tv_usec = 20'000;
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const itimerval stop = {};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    const std::string rest = "charset utf-8\nsecond line\n";
    (void)!::write(writer, rest.data(), rest.size());
    ::close(writer);
    reader.join();
    return outcome + (closedOnExec ? "" : " (its descriptor is not closed on exec)");
}

TEST_P(CharsetFifoTest, TheWholeFirstLineArrives)
{
    TempDir dir;
    const std::string path = dir / "charset";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    ChildCall how;
    how.What = "reading the FIFO " + path;
    how.Timeout = std::chrono::seconds(10);
    const ChildReply reply =
        RunInChild([&] { return ReadThroughPause(path, GetParam().How); }, how);
    EXPECT_EQ(reply.Text.value_or(reply.Failure), "no error: -input-charset utf-8");
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, CharsetFifoTest,
    ::testing::Values(PauseCase{"InterruptedBySignals", Pause::InterruptedBySignals},
                      PauseCase{"ReportedAsWouldBlock", Pause::ReportedAsWouldBlock}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// CharsetFilePath

TEST(CharsetFilePath, BesideTheExecutable)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    ASSERT_GT(length, 0);
    const std::string executable(target, static_cast<std::size_t>(length));
    const std::string directory = executable.substr(0, executable.rfind('/') + 1);
    ASSERT_EQ(directory.front(), '/');
    EXPECT_EQ(CharsetFilePath(), directory + "charset");
}

} // namespace
