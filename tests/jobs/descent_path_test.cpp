// SPDX-License-Identifier: GPL-2.0-or-later
// The folder walk's descent path: the way back to a folder whose descriptor was given up.
#include "descent_path.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DescentPathTest : public ::testing::Test
{
protected:
    // The chosen folder, made in a temporary folder of its own.
    std::string Root() const { return m_temp / "root"; }
    std::string In(const std::string &relative) const { return Root() + "/" + relative; }

    void SetUp() override { MakeDir(Root()); }

    TempDir m_temp;
};

// Makes a chain path/c/c/.../c of `depth` levels below the existing folder path; path and every
// level but the last hold, beside the next one, an empty folder "s". Returns the identities of
// path and of every level (index = level), and adds those of their "s" folders to sides.
std::vector<FolderIdentity> MakeChain(std::string path, int depth,
                                      std::vector<FolderIdentity> &sides)
{
    std::vector<FolderIdentity> levels;
    for (int level = 0; level <= depth; ++level) {
        if (level > 0)
            MakeDir(path += "/c");
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        levels.push_back(IdentityOf(st));
        if (level < depth) {
            MakeDir(path + "/s");
            EXPECT_EQ(::stat((path + "/s").c_str(), &st), 0) << path;
            sides.push_back(IdentityOf(st));
        }
    }
    return levels;
}

// Whether this process holds a descriptor open on the folder.
bool HeldOpen(const FolderIdentity &folder)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st;
        if (::stat(entry.path().c_str(), &st) == 0 && IdentityOf(st) == folder)
            return true;
    }
    return false;
}

struct DescentRecord
{
    std::vector<FolderIdentity> Entered; // in the order the walk entered them
    bool AllCloseOnExec = true;          // every descriptor the walk handed out
};

// Walks root through a DescentPath the way the folder walk does, entering of each folder its
// subfolders "c" and then "s" if it has them. atBottom runs once, when the walk first stands in
// a folder without subfolders: with c entered first, the bottom of the chain.
DescentRecord WalkChain(const std::string &root, const std::function<void()> &atBottom)
{
    DescentRecord record;
    DescentPath path(root);
    bool bottomReached = false;
    const auto enter = [&](UniqueFd fd) {
        record.AllCloseOnExec = record.AllCloseOnExec && (::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC);
        const std::optional<FolderIdentity> id = IdentityOfFd(fd.Get());
        ASSERT_TRUE(id.has_value());
        record.Entered.push_back(*id);
        DescentFrame &frame = path.Push(*id);
        for (const char *name : {"c", "s"}) {
            struct stat st;
            if (::fstatat(fd.Get(), name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
                frame.pending.push_back({frame.names.size(), IdentityOf(st)});
                frame.names.insert(frame.names.end(), name, name + std::strlen(name) + 1);
            }
        }
        if (frame.Done() && !std::exchange(bottomReached, true))
            atBottom();
        if (!frame.Done())
            path.Hold(std::move(fd));
    };
    if (UniqueFd fd = path.OpenRoot())
        enter(std::move(fd));
    while (path.Depth() > 0) {
        if (path.Top().Done())
            path.Pop();
        else if (UniqueFd fd = path.OpenNext())
            enter(std::move(fd));
    }
    return record;
}

// While the walk stands at the bottom of a deep chain, the shallow levels' descriptors have been
// given up; then the first level is renamed away and a stranger of the same shape put under its
// name. On the way back the levels without a descriptor are opened again by their names, which
// lead into the stranger: those are not the same folders, so none is entered, and such a level
// has no more subfolders to enter. The levels that kept their descriptors finish as before, and
// the chosen folder, reopened by its own unchanged path, too.
TEST_F(DescentPathTest, ReplacedFolderOnTheWayBackIsNotEntered)
{
    constexpr int kDepth = 16;
    std::vector<FolderIdentity> sides;
    const std::vector<FolderIdentity> levels = MakeChain(Root(), kDepth, sides);
    std::set<FolderIdentity> stranger;
    std::vector<bool> held;

    const DescentRecord record = WalkChain(Root(), [&] {
        for (const FolderIdentity &level : levels)
            held.push_back(HeldOpen(level));
        ASSERT_EQ(::rename(In("c").c_str(), In("away").c_str()), 0) << std::strerror(errno);
        MakeDir(In("c"));
        std::vector<FolderIdentity> strangerSides;
        for (const FolderIdentity &id : MakeChain(In("c"), kDepth - 1, strangerSides))
            stranger.insert(id);
        stranger.insert(strangerSides.begin(), strangerSides.end());
    });

    ASSERT_EQ(held.size(), levels.size()) << "the walk never reached the bottom";
    ASSERT_FALSE(held[1]) << "the first level kept its descriptor: nothing was given up";
    const std::set<FolderIdentity> entered(record.Entered.begin(), record.Entered.end());
    for (const FolderIdentity &id : stranger)
        EXPECT_EQ(entered.count(id), 0u) << "the walk went into the stranger";
    EXPECT_EQ(entered.count(sides[0]), 1u) << "the chosen folder's \"s\"";
    for (int level = 1; level < kDepth; ++level)
        EXPECT_EQ(entered.count(sides[level]), held[level] ? 1u : 0u)
            << "the \"s\" of level " << level << (held[level] ? ", held" : ", given up");
    EXPECT_TRUE(record.AllCloseOnExec) << "a folder descriptor is left open across exec";
}

} // namespace
