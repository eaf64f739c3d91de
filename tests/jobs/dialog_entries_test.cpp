// SPDX-License-Identifier: GPL-2.0-or-later
// The entries of a folder as the file dialogs list them, names that are not valid UTF-8 among them.
#include "dialog_entries.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The names of the entries, sorted, with "/" after a folder's.
std::vector<std::string> Listed(const std::vector<DialogEntry> &entries)
{
    std::vector<std::string> names;
    for (const DialogEntry &entry : entries)
        names.push_back(entry.Name + (entry.IsFolder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// A folder holding UTF-8 names of a folder and an image, an image's name in capitals, Latin-1
// names of a folder, an image, a text file, a link to the folder, a link that leads nowhere, and
// hidden names of both kinds.
class DialogEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeDir(m_dir / "Grüße");
        WriteFile(m_dir / "plain.iso", "x");
        WriteFile(m_dir / "LOUD.ISO", "");
        MakeDir(m_dir / "M\xfcller");
        WriteFile(m_dir / "M\xfcller.iso", "12345");
        WriteFile(m_dir / "J\xfcrgen.txt", "");
        MakeSymlink(m_dir / "M\xfcller", m_dir / "\xe9link");
        MakeSymlink(m_dir / "gone", m_dir / "\xe9nowhere");
        WriteFile(m_dir / ".\xfchidden", "");
        WriteFile(m_dir / ".hidden.iso", "");
    }

    TempDir m_dir;
};

TEST_F(DialogEntriesTest, EveryFile)
{
    EXPECT_EQ(Listed(DialogEntries(m_dir.Path(), {})),
              (std::vector<std::string>{"Grüße/", "J\xfcrgen.txt", "LOUD.ISO", "M\xfcller.iso",
                                        "M\xfcller/", "plain.iso", "\xe9link/"}));
}

TEST_F(DialogEntriesTest, FilesOnlyWhereAPatternMatches)
{
    EXPECT_EQ(Listed(DialogEntries(m_dir.Path(), {"*.iso"})),
              (std::vector<std::string>{"Grüße/", "M\xfcller.iso", "M\xfcller/", "plain.iso",
                                        "\xe9link/"}))
        << "\"LOUD.ISO\" is no \"*.iso\": a pattern matches a name in its own case only";
    EXPECT_EQ(Listed(DialogEntries(m_dir.Path(), {"*.img", "*.txt"})),
              (std::vector<std::string>{"Grüße/", "J\xfcrgen.txt", "M\xfcller/", "\xe9link/"}));
}

TEST_F(DialogEntriesTest, SizeAndTimeAsExamined)
{
    struct stat status = {};
    ASSERT_EQ(::stat((m_dir / "M\xfcller.iso").c_str(), &status), 0);
    const std::vector<DialogEntry> entries = DialogEntries(m_dir.Path(), {"*.iso"});
    const auto image = std::find_if(entries.begin(), entries.end(), [](const auto &entry) {
        return entry.Name == "M\xfcller.iso";
    });
    ASSERT_NE(image, entries.end());
    EXPECT_EQ(image->Size, 5u);
    EXPECT_EQ(image->ModifiedSeconds, status.st_mtim.tv_sec);
}

TEST_F(DialogEntriesTest, LengthPast32BitsAndTimePast2038InFull)
{
    MakeSparseFile(m_dir / "big\xe9.iso", kLengthPast32Bits);
    SetModifiedSeconds(m_dir / "big\xe9.iso", kSecondsPast2038);
    const std::vector<DialogEntry> entries = DialogEntries(m_dir.Path(), {"*.iso"});
    const auto image = std::find_if(entries.begin(), entries.end(),
                                    [](const auto &entry) { return entry.Name == "big\xe9.iso"; });
    ASSERT_NE(image, entries.end()) << "the entry could not be examined";
    EXPECT_EQ(image->Size, kLengthPast32Bits);
    EXPECT_EQ(image->ModifiedSeconds, kSecondsPast2038);
}

TEST_F(DialogEntriesTest, NothingFromAFolderThatCannotBeRead)
{
    EXPECT_TRUE(DialogEntries(m_dir / "missing", {}).empty());
    EXPECT_TRUE(DialogEntries(m_dir / "M\xfcller.iso", {}).empty());
}

} // namespace
