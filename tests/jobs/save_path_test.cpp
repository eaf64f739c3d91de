// SPDX-License-Identifier: GPL-2.0-or-later
// Completing a chosen save name with the default extension.
#include "save_path.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A folder holding: a file "file", a folder "folder", a folder "with.dot", a link "link" to
// "file".
class SavePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(m_dir / "file", "");
        MakeDir(m_dir / "folder");
        MakeDir(m_dir / "with.dot");
        MakeSymlink(m_dir / "file", m_dir / "link");
    }

    std::string Complete(const std::string &relative)
    {
        return CompleteDefaultExtension(m_dir / relative, ".iso");
    }

    std::string In(const std::string &relative) { return m_dir / relative; }

    TempDir m_dir;
};

TEST_F(SavePathTest, NewNameGetsTheExtension)
{
    EXPECT_EQ(Complete("name"), In("name.iso"));
}

TEST_F(SavePathTest, NameWithExtensionUnchanged)
{
    EXPECT_EQ(Complete("name.img"), In("name.img"));
    EXPECT_EQ(Complete("name.iso"), In("name.iso"));
}

TEST_F(SavePathTest, NameEndingInDotUnchanged)
{
    EXPECT_EQ(Complete("name."), In("name."));
}

TEST_F(SavePathTest, HiddenNameUnchanged)
{
    EXPECT_EQ(Complete(".hidden"), In(".hidden"));
}

TEST_F(SavePathTest, ExistingFileUnchanged)
{
    EXPECT_EQ(Complete("file"), In("file"));
}

TEST_F(SavePathTest, ExistingFolderUnchanged)
{
    EXPECT_EQ(Complete("folder"), In("folder"));
}

TEST_F(SavePathTest, LinkToExistingFileUnchanged)
{
    EXPECT_EQ(Complete("link"), In("link"));
}

TEST_F(SavePathTest, DotInFolderPartDoesNotCount)
{
    EXPECT_EQ(Complete("with.dot/name"), In("with.dot/name.iso"));
}

TEST_F(SavePathTest, NameInsideMissingFolderGetsTheExtension)
{
    EXPECT_EQ(Complete("missing/name"), In("missing/name.iso"));
}

TEST_F(SavePathTest, ColonSeparatesTheName)
{
    EXPECT_EQ(Complete("x:name"), In("x:name.iso"));
    EXPECT_EQ(Complete("x.y:name"), In("x.y:name.iso"));
    EXPECT_EQ(Complete("x:name.img"), In("x:name.img"));
}

TEST_F(SavePathTest, OtherExtensionText)
{
    EXPECT_EQ(CompleteDefaultExtension(In("name"), ".img"), In("name.img"));
    EXPECT_EQ(CompleteDefaultExtension(In("name"), ""), In("name"));
}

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
