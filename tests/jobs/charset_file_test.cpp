// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the first line of the charset file, its errors, and where the file is looked for.
#include "charset_file.h"

#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include <sys/stat.h>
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
    ASSERT_EQ(Outcome(m_dir / "readable"), "no error: -input-charset utf-8");
    EXPECT_EQ(Outcome(m_dir / "unreadable"), "Access denied");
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
