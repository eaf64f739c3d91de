// SPDX-License-Identifier: GPL-2.0-or-later
// Where a dialog opens for a starting name whose folder may be gone.
#include "dialog_start.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

// A folder holding a folder "tree" with a folder "sub" and a file "file", and a link "link" to
// "tree".
class DialogStartTest : public ::testing::TestWithParam<StartCase>
{
protected:
    void SetUp() override
    {
        MakeDir(m_dir / "tree");
        MakeDir(m_dir / "tree/sub");
        WriteFile(m_dir / "tree/file", "");
        MakeSymlink(m_dir / "tree", m_dir / "link");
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
                      StartCase{"ThroughALink", "link/sub/x", "link/sub", "x"}),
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

} // namespace
