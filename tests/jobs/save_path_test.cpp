// SPDX-License-Identifier: GPL-2.0-or-later
// Completing a chosen save name with the default extension.
#include "save_path.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct SaveCase
{
    std::string Name;
    std::string Chosen;    // relative to the fixture's folder
    std::string Extension; // the default extension
    std::string Completed; // relative to the fixture's folder
};

void PrintTo(const SaveCase &c, std::ostream *out)
{
    *out << c.Name;
}

// A folder holding: a file "file", a folder "folder", a folder "with.dot", a link "link" to
// "file", a link "dangling" that leads nowhere, a file "big" past 4 GiB, a file "future" dated
// past 2038.
class SavePathTest : public ::testing::TestWithParam<SaveCase>
{
protected:
    void SetUp() override
    {
        WriteFile(m_dir / "file", "");
        MakeDir(m_dir / "folder");
        MakeDir(m_dir / "with.dot");
        MakeSymlink(m_dir / "file", m_dir / "link");
        MakeSymlink(m_dir / "gone", m_dir / "dangling");
        MakeSparseFile(m_dir / "big", kLengthPast32Bits);
        WriteFile(m_dir / "future", "");
        SetModifiedSeconds(m_dir / "future", kSecondsPast2038);
    }

    TempDir m_dir;
};

TEST_P(SavePathTest, Completed)
{
    EXPECT_EQ(CompleteDefaultExtension(m_dir / GetParam().Chosen, GetParam().Extension),
              m_dir / GetParam().Completed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavePathTest,
    ::testing::Values(
        SaveCase{"NewNameGetsTheExtension", "name", ".iso", "name.iso"},
        SaveCase{"OtherExtensionUnchanged", "name.img", ".iso", "name.img"},
        SaveCase{"SameExtensionUnchanged", "name.iso", ".iso", "name.iso"},
        SaveCase{"NameEndingInDotUnchanged", "name.", ".iso", "name."},
        SaveCase{"HiddenNameUnchanged", ".hidden", ".iso", ".hidden"},
        SaveCase{"ExistingFileUnchanged", "file", ".iso", "file"},
        SaveCase{"ExistingFolderUnchanged", "folder", ".iso", "folder"},
        SaveCase{"LinkToExistingFileUnchanged", "link", ".iso", "link"},
        SaveCase{"DanglingLinkGetsTheExtension", "dangling", ".iso", "dangling.iso"},
        SaveCase{"ExistingFilePast4GiBUnchanged", "big", ".iso", "big"},
        SaveCase{"ExistingFileDatedPast2038Unchanged", "future", ".iso", "future"},
        SaveCase{"DotInFolderPartDoesNotCount", "with.dot/name", ".iso", "with.dot/name.iso"},
        SaveCase{"NameInsideMissingFolderGetsTheExtension", "missing/name", ".iso",
                 "missing/name.iso"},
        SaveCase{"NothingAfterAFinalSlashGetsTheExtension", "missing/", ".iso", "missing/.iso"},
        SaveCase{"ColonSeparatesTheName", "x:name", ".iso", "x:name.iso"},
        SaveCase{"DotBeforeTheColonDoesNotCount", "x.y:name", ".iso", "x.y:name.iso"},
        SaveCase{"ExtensionAfterTheColonCounts", "x:name.img", ".iso", "x:name.img"},
        SaveCase{"OtherDefaultExtension", "name", ".img", "name.img"},
        SaveCase{"EmptyDefaultExtension", "name", "", "name"}),
    [](const auto &info) { return info.param.Name; });

TEST(CompleteDefaultExtension, RelativeNames)
{
    // Relative to the working folder, where these names are taken not to exist.
    EXPECT_EQ(CompleteDefaultExtension("quillpress-no-such-name-4711", ".iso"),
              "quillpress-no-such-name-4711.iso");
    EXPECT_EQ(CompleteDefaultExtension("a:b", ".iso"), "a:b.iso");
    EXPECT_EQ(CompleteDefaultExtension("a.b:c", ".iso"), "a.b:c.iso");
    EXPECT_EQ(CompleteDefaultExtension("./quillpress-no-such-dir/x.y", ".iso"),
              "./quillpress-no-such-dir/x.y");
}

} // namespace
