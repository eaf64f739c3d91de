// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the first line of the charset file, its errors, and where the file is looked for.
#include "charset_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// ReadOutcome as seen by the unprivileged user 65534, run in a child that reports through a pipe.
std::string ReadOutcomeAsNobody(const std::string &path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            report = std::string("cannot drop privileges: ") + std::strerror(errno);
        else
            report = ReadOutcome(path);
        const char *data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], data, left);
            if (n <= 0)
                break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return "fork failed";
    }
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return report;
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
// ReadCharsetLine: errors

TEST(ReadCharsetLineErrors, MissingFile)
{
    TempDir dir;
    EXPECT_EQ(ReadOutcome(dir / "charset"), "File not found");
    EXPECT_EQ(ReadOutcome(dir / "no-such-folder/charset"), "File not found");
}

TEST(ReadCharsetLineErrors, DanglingSymlink)
{
    TempDir dir;
    MakeSymlink(dir / "gone", dir / "charset");
    EXPECT_EQ(ReadOutcome(dir / "charset"), "File not found");
}

TEST(ReadCharsetLineErrors, Directory)
{
    TempDir dir;
    MakeDir(dir / "charset");
    EXPECT_EQ(ReadOutcome(dir / "charset"), "Access denied");
}

TEST(ReadCharsetLineErrors, FileInPlaceOfFolder)
{
    // Errors other than the two named ones carry the system's text.
    TempDir dir;
    WriteFile(dir / "plain", "x\n");
    EXPECT_EQ(ReadOutcome(dir / "plain/charset"), std::strerror(ENOTDIR));
}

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
    ASSERT_EQ(Outcome(m_dir / "readable"), "no error: -input-charset utf-8");
    EXPECT_EQ(Outcome(m_dir / "unreadable"), "Access denied");
}

// ---------------------------------------------------------------------------------------------
// LoadCharsetLine

TEST(LoadCharsetLine, AbsentFileGivesNothing)
{
    TempDir dir;
    EXPECT_EQ(LoadCharsetLine(dir / "charset"), std::nullopt);
    EXPECT_EQ(LoadCharsetLine(dir / "no-such-folder/charset"), std::nullopt);
}

TEST(LoadCharsetLine, DanglingSymlinkGivesNothing)
{
    TempDir dir;
    MakeSymlink(dir / "gone", dir / "charset");
    EXPECT_EQ(LoadCharsetLine(dir / "charset"), std::nullopt);
}

TEST(LoadCharsetLine, PresentFileGivesItsLine)
{
    TempDir dir;
    WriteFile(dir / "charset", "-input-charset iso8859-1\r\n-other\n");
    EXPECT_EQ(LoadCharsetLine(dir / "charset"), "-input-charset iso8859-1");
}

TEST(LoadCharsetLine, EmptyFileGivesAnEmptyLine)
{
    TempDir dir;
    WriteFile(dir / "charset", "");
    EXPECT_EQ(LoadCharsetLine(dir / "charset"), std::optional<std::string>(""));
}

TEST(LoadCharsetLine, SymlinkToReadableFileGivesItsLine)
{
    TempDir dir;
    MakeDir(dir / "elsewhere");
    WriteFile(dir / "elsewhere/options", "-input-charset utf-8\nsecond\n");
    MakeSymlink(dir / "elsewhere/options", dir / "charset");
    EXPECT_EQ(LoadCharsetLine(dir / "charset"), "-input-charset utf-8");
}

TEST(LoadCharsetLine, DirectoryIsAccessDenied)
{
    TempDir dir;
    MakeDir(dir / "charset");
    try {
        LoadCharsetLine(dir / "charset");
        ADD_FAILURE() << "no error thrown";
    } catch (const InOutError &error) {
        EXPECT_STREQ(error.what(), "Access denied");
    }
}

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
