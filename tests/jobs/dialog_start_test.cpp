// SPDX-License-Identifier: GPL-2.0-or-later
// Where a dialog opens for a starting name whose folder may be gone.
#include "dialog_start.h"

#include "environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct StartCase
{
    std::string Name;
    std::string Path;   // relative to the fixture's folder
    std::string Folder; // relative to the fixture's folder; empty: the folder itself
    std::string Field;
};

void PrintTo(const StartCase &c, std::ostream *out)
{
    *out << c.Name;
}

// A folder holding a folder "tree" with a folder "sub" and a file "file", a link "link" to
// "tree", and a folder whose name is not UTF-8 with a folder "sub" in it.
class DialogStartTest : public ::testing::TestWithParam<StartCase>
{
protected:
    void SetUp() override
    {
        MakeDir(m_dir / "tree");
        MakeDir(m_dir / "tree/sub");
        WriteFile(m_dir / "tree/file", "");
        MakeSymlink(m_dir / "tree", m_dir / "link");
        MakeDir(m_dir / "M\xfcller");
        MakeDir(m_dir / "M\xfcller/sub");
    }

    TempDir m_dir;
};

TEST_P(DialogStartTest, FolderAndName)
{
    const StartCase &c = GetParam();
    const DialogStart start = StartingPlace(m_dir / c.Path);
    EXPECT_EQ(start.Folder, c.Folder.empty() ? m_dir.Path() : m_dir / c.Folder);
    EXPECT_EQ(start.Name, c.Field);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DialogStartTest,
    ::testing::Values(StartCase{"FileInAnExistingFolder", "tree/file", "tree", "file"},
                      StartCase{"MissingNameInAnExistingFolder", "tree/x", "tree", "x"},
                      StartCase{"ExistingFolder", "tree/sub", "tree", "sub"},
                      StartCase{"FinalSlashKept", "tree/sub/", "tree", "sub/"},
                      StartCase{"FinalSlashesKept", "tree/sub//", "tree", "sub//"},
                      StartCase{"FolderGone", "tree/gone/x", "tree", "gone/x"},
                      StartCase{"TwoLevelsGone", "tree/gone/deeper/x.iso", "tree",
                                "gone/deeper/x.iso"},
                      StartCase{"GoneFolderWithFinalSlash", "tree/gone/x/", "tree", "gone/x/"},
                      StartCase{"AFileIsNoFolder", "tree/file/x", "tree", "file/x"},
                      StartCase{"ThroughALink", "link/sub/x", "link/sub", "x"},
                      // Qt cannot list these folders: the dialog shows the folder above them.
                      StartCase{"InAFolderNotUtf8", "M\xfcller/x.iso", "", "M\xfcller/x.iso"},
                      StartCase{"BelowAFolderNotUtf8", "M\xfcller/sub/x", "", "M\xfcller/sub/x"}),
    [](const auto &info) { return info.param.Name; });

TEST(StartingPlace, TheRootAndRelativePaths)
{
    EXPECT_EQ(StartingPlace("/").Folder, "/");
    EXPECT_EQ(StartingPlace("/").Name, "");
    EXPECT_EQ(StartingPlace("/quillpress-no-such-folder-4711/x").Folder, "/");
    EXPECT_EQ(StartingPlace("/quillpress-no-such-folder-4711/x").Name,
              "quillpress-no-such-folder-4711/x");
    EXPECT_EQ(StartingPlace("relative").Folder, "");
    EXPECT_EQ(StartingPlace("relative").Name, "relative");
}

struct FolderCase
{
    std::string Name;
    std::string Folder; // relative to the fixture's folder
    std::string Shown;  // relative to the fixture's folder; empty: the folder itself
    std::string Field;
};

void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.Name;
}

class FolderStartTest : public ::testing::TestWithParam<FolderCase>
{
protected:
    void SetUp() override
    {
        MakeDir(m_dir / "tree");
        MakeDir(m_dir / "M\xfcller");
        MakeDir(m_dir / "M\xfcller/sub");
    }

    TempDir m_dir;
};

TEST_P(FolderStartTest, FolderAndName)
{
    const FolderCase &c = GetParam();
    const DialogStart start = FolderStart(m_dir / c.Folder);
    EXPECT_EQ(start.Folder, c.Shown.empty() ? m_dir.Path() : m_dir / c.Shown);
    EXPECT_EQ(start.Name, c.Field);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderStartTest,
    ::testing::Values(FolderCase{"Utf8Folder", "tree", "tree", ""},
                      FolderCase{"FolderNotUtf8", "M\xfcller", "", "M\xfcller/"},
                      FolderCase{"BelowAFolderNotUtf8", "M\xfcller/sub", "", "M\xfcller/sub/"}),
    [](const auto &info) { return info.param.Name; });

struct WorkingCase
{
    std::string Name;
    std::vector<std::string> Folders; // each inside the one before, in the fixture's folder
};

void PrintTo(const WorkingCase &c, std::ostream *out)
{
    *out << c.Name;
}

class WorkingFolderTest : public ::testing::TestWithParam<WorkingCase>
{
protected:
    TempDir m_dir;
};

TEST_P(WorkingFolderTest, ReadInWhole)
{
    std::string folder = m_dir.Path();
    for (const std::string &name : GetParam().Folders) {
        folder += "/" + name;
        MakeDir(folder);
    }
    const ScopedWorkingFolder inside(folder);
    EXPECT_EQ(WorkingFolder(), folder);
}

INSTANTIATE_TEST_SUITE_P(
    Working, WorkingFolderTest,
    ::testing::Values(WorkingCase{"IsTheSystemsBytes", {"D\xe9p\xf4t"}},
                      // Past 256 bytes, where a buffer of a fixed length would fall short.
                      WorkingCase{
                          "PathPast256Bytes",
                          {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')}}),
    [](const auto &info) { return info.param.Name; });

} // namespace
