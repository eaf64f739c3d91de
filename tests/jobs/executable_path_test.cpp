// SPDX-License-Identifier: GPL-2.0-or-later
// The running executable's path and the file name taken from a path.
#include "executable_path.h"

#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

// Checks the running executable's path against what /proc/self/exe resolves to, and checks how a
// file name is cut out of a path. The symlink test needs a second process: it starts this same
// binary through a link with the report variable set, and the static initializer in that child
// writes the path to the named file and exits before main. The parent then reads the file back.
const char *const kReportVariable = "QP_REPORT_EXECUTABLE_PATH";

// When this binary is started with $QP_REPORT_EXECUTABLE_PATH naming a file, it writes
// ExecutablePath() there and ends before any test runs.
const bool g_reported = [] {
    const char *report = std::getenv(kReportVariable);
    // An unset or empty variable means an ordinary test run, so initialization carries on and the
    // tests start.
    if (report == nullptr || *report == '\0')
        return false;
    FILE *out = std::fopen(report, "wb");
    if (out == nullptr)
        std::_Exit(2);
    const std::string &path = ExecutablePath();
    const bool ok = std::fwrite(path.data(), 1, path.size(), out) == path.size();
    // _Exit flushes no stdio buffers, so fclose must come first; its result also reveals a write
    // that failed only on flushing.
    std::_Exit(std::fclose(out) == 0 && ok ? 0 : 3);
}();

std::string RealExecutable()
{
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved) == nullptr)
        return {};
    return resolved;
}

TEST(ExecutablePath, IsTheRealPathOfTheRunningBinary)
{
    const std::string expected = RealExecutable();
    // Stops here if realpath failed, since RealExecutable then returns an empty string that is no
    // use as a reference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ExecutablePath(), expected);
    EXPECT_EQ(ExecutablePath().front(), '/');
}

TEST(ExecutablePath, StartedThroughASymlinkGivesTheTarget)
{
    (void)g_reported;
    TempDir dir;
    MakeDir(dir / "elsewhere");
    const std::string link = dir / "elsewhere/linked-program";
    MakeSymlink(RealExecutable(), link);
    const std::string report = dir / "report";

    // argv[0] is the link's path, so a path taken from it would differ from the expected target.
    char *const argv[] = {const_cast<char *>(link.c_str()), nullptr};
    ChildProcess child([&] {
        ::setenv(kReportVariable, report.c_str(), 1);
        ::execv(link.c_str(), argv);
        // Reached only when execv fails, as a successful call never returns.
        return 127;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.WaitForExit(std::chrono::seconds(20)), std::optional<int>(0))
        << "the binary started through the link did not report its path";
    EXPECT_EQ(ReadFile(report), RealExecutable());
}

TEST(ExecutablePath, SameObjectEveryCall)
{
    EXPECT_EQ(&ExecutablePath(), &ExecutablePath());
}

struct NameCase
{
    std::string Name;
    std::string Path;
    std::string FileName;
};

// Test listings show the case name rather than the bytes of the row.
void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << c.Name;
}

class FileNameWithoutExtensionTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FileNameWithoutExtensionTest, Name)
{
    EXPECT_EQ(FileNameWithoutExtension(GetParam().Path), GetParam().FileName);
}

// The name starts after the last slash, backslash or colon and ends before its last dot:
// "/x/a:b.c" leaves "b.c", then "b". A leading dot counts too, so ".profile" gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNameWithoutExtensionTest,
    ::testing::Values(
        NameCase{"NoExtension", "/usr/bin/quillpress", "quillpress"},
        NameCase{"Extension", "/a/b/prog.bin", "prog"},
        NameCase{"DotInFolderOnly", "/a/b.d/prog", "prog"},
        NameCase{"LastDotCounts", "/a/prog.tar.gz", "prog.tar"},
        NameCase{"BackslashSeparates", "C:\\x\\prog.exe", "prog"},
        NameCase{"ColonSeparates", "a:b", "b"}, NameCase{"ColonAfterSlash", "/x/a:b.c", "b"},
        NameCase{"BareName", "prog", "prog"}, NameCase{"BareNameWithExtension", "prog.sh", "prog"},
        NameCase{"Empty", "", ""}, NameCase{"TrailingSlash", "/a/b/", ""},
        NameCase{"TrailingDot", "/a/prog.", "prog"}, NameCase{"HiddenFile", "/a/.profile", ""},
        NameCase{"Blanks", "/a/my prog.v2 x", "my prog"}),
    [](const auto &info) { return info.param.Name; });

} // namespace
