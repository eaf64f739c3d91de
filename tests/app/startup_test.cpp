// SPDX-License-Identifier: GPL-2.0-or-later
// The program started as a process of its own from a copy in a temporary folder, driven and
// read from outside through the X server: what its start makes of the charset file beside it.
#include "started_program.h"
#include "temp_dir.h"
#include "tool_output.h"
#include "window_layout.h"
#include "x_input.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the line is the prefix and then a code address: "$" and eight hexadecimal digits, the
// letters in capitals.
bool IsAddressLine(const std::string &line, const std::string &prefix)
{
    if (!line.starts_with(prefix + "$"))
        return false;
    const std::string digits = line.substr(prefix.size() + 1);
    return digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

enum class Closing { AltC, CloseButton };

struct FieldCase
{
    const char *Name;
    std::optional<std::string> CharsetFile; // nothing: no file beside the executable
    std::string ExpectedField;
    Closing HowClosed;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CharsetFieldTest : public testing::TestWithParam<FieldCase>
{
};

TEST_P(CharsetFieldTest, ShowsTheWindowWithTheFirstLineAndEndsWithZeroWhenClosed)
{
    ASSERT_TRUE(XServer::Get().Connected()) << "no X server in DISPLAY";
    const FieldCase &c = GetParam();
    StartedProgram program(QUILLPRESS_EXECUTABLE, "qp-window");
    if (c.CharsetFile)
        WriteFile(program.Dir() / "charset", *c.CharsetFile);
    program.Start();

    const std::string window = program.WaitForWindow("Quillpress");
    ASSERT_FALSE(window.empty()) << "no window titled Quillpress\n" << program.Errors();
    EXPECT_EQ(XServer::Get().Geometry(window),
              std::to_string(kWindowPlace.X) + "," + std::to_string(kWindowPlace.Y) + " " +
                  std::to_string(kWindowPlace.Width) + "x" + std::to_string(kWindowPlace.Height));

    const std::optional<std::string> field = ReadLineEdit(window, PointIn("charset"));
    ASSERT_TRUE(field.has_value()) << "the charset field could not be read";
    EXPECT_EQ(*field, c.ExpectedField);
    ASSERT_FALSE(program.Running().ExitStatus().has_value());

    if (c.HowClosed == Closing::AltC)
        PressKeys(window, {"alt+c"});
    else
        ClickAt(window, PointIn("Button4"));
    EXPECT_EQ(program.Running().WaitForExit(), std::optional<int>(0)) << program.Errors();
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    StartupTest, CharsetFieldTest,
    testing::Values(FieldCase{"FileOfTwoLines", "-input-charset iso8859-1\nsecond line\n",
                              "-input-charset iso8859-1", Closing::AltC},
                    FieldCase{"NoFile", std::nullopt, "", Closing::CloseButton}),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.Name); });

enum class Unreadable { Folder, NoPermission };

// What the program writes about the error before it shows the box.
const std::string kMessageLine = "An error ended the creation of the window: Access denied\n";

struct ErrorCase
{
    const char *Name;
    Unreadable Charset;
    const char *Answer; // the key that answers the error box
    int ExpectedStatus;
};

void PrintTo(const ErrorCase &c, std::ostream *out)
{
    *out << c.Name;
}

class UnreadableCharsetTest : public testing::TestWithParam<ErrorCase>
{
};

// Whether the user can open a connection to the X server in DISPLAY.
bool ReachesDisplayAs(uid_t user, const TempDir &dir)
{
    Process probe({"xwininfo", "-root"}, ProgramEnvironment(dir, user), "/dev/null", "/dev/null",
                  user);
    return probe.Started() && probe.WaitForExit() == std::optional<int>(0);
}

TEST_P(UnreadableCharsetTest, ShowsTheErrorBoxInsteadOfTheWindow)
{
    ASSERT_TRUE(XServer::Get().Connected()) << "no X server in DISPLAY";
    const ErrorCase &c = GetParam();
    StartedProgram program(QUILLPRESS_EXECUTABLE, "qp-start.bin");
    const std::string charset = program.Dir() / "charset";
    std::optional<uid_t> user;
    if (c.Charset == Unreadable::Folder) {
        MakeDir(charset);
    } else {
        WriteFile(charset, "-input-charset iso8859-1\n");
        ::chmod(charset.c_str(), 0);
        if (::geteuid() == 0) {
            // Root reads the file whatever its mode; an unprivileged user does not.
            ASSERT_TRUE(ReachesDisplayAs(kNobody, program.Dir()))
                << "running as root, and uid " << kNobody << " cannot reach the X server in "
                << "DISPLAY or the temporary folder: the case needs both";
            user = kNobody;
        }
    }
    program.Start(user);

    // The box is titled with the copy's name without its extension; the error's message is out
    // before it, whatever the answer will be.
    const std::string box = program.WaitForWindow("qp-start");
    ASSERT_FALSE(box.empty()) << "no error box titled qp-start\n" << program.Errors();
    EXPECT_TRUE(program.Windows("Quillpress").empty());
    EXPECT_EQ(program.Output(), kMessageLine) << "written before the box was answered";

    PressKeys(box, {c.Answer});
    ASSERT_EQ(program.Running().WaitForExit(), std::optional<int>(c.ExpectedStatus))
        << program.Errors();

    const std::string output = program.Output();
    ASSERT_TRUE(output.starts_with(kMessageLine)) << output;
    const std::vector<std::string> lines = Lines(output.substr(kMessageLine.size()));
    if (c.ExpectedStatus == 217) {
        // The run-time error line, its code addresses, an empty line.
        ASSERT_GE(lines.size(), 3u) << output;
        EXPECT_TRUE(IsAddressLine(lines.front(), "Runtime error 217 at ")) << output;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(IsAddressLine(lines[i], "  ")) << output;
        EXPECT_TRUE(output.ends_with("\n\n")) << "no empty line at the end:\n" << output;
    } else {
        EXPECT_EQ(output, kMessageLine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartupTest, UnreadableCharsetTest,
    testing::Values(ErrorCase{"FolderAnsweredOk", Unreadable::Folder, "Return", 217},
                    ErrorCase{"FolderAnsweredCancel", Unreadable::Folder, "Escape", 0},
                    ErrorCase{"NoPermissionAnsweredOk", Unreadable::NoPermission, "Return", 217},
                    ErrorCase{"NoPermissionAnsweredCancel", Unreadable::NoPermission, "Escape", 0}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.Name); });

} // namespace
