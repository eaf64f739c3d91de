// SPDX-License-Identifier: GPL-2.0-or-later
// The folder walk over trees made in a temporary folder, and the size text.
#include "folder_size.h"

#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Apparent size of what path leads to, links followed; folder sizes differ between file
// systems, so expected totals are built from these.
ByteCount Size(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        ADD_FAILURE() << "stat " << path << ": " << std::strerror(errno);
    return static_cast<ByteCount>(st.st_size);
}

ByteCount FdSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        ADD_FAILURE() << "fstat: " << std::strerror(errno);
    return static_cast<ByteCount>(st.st_size);
}

// A file of the given apparent length, sparse so that large ones cost nothing.
void MakeFile(const std::string &path, off_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, length), 0) << path;
    ::close(fd);
}

int LowestFreeFd()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// A walk over a few entries takes milliseconds even under the sanitizers; one that has not ended
// after this long goes round in circles.
constexpr Clock::duration kSmallTreeBound = std::chrono::seconds(5);
// The deep trees take well under a second normally, a few seconds under the sanitizers.
constexpr Clock::duration kDeepTreeBound = std::chrono::seconds(40);

// FolderSize(path, recurse) in a child process, within the bound: after prepare (which sets
// limits there) and as the user, when given. The reply is the total in decimal, or "unprepared"
// when prepare failed.
ChildReply WalkInChild(const std::string &path, bool recurse, Clock::duration bound,
                       const std::function<bool()> &prepare = {},
                       std::optional<uid_t> user = std::nullopt)
{
    ChildCall how;
    how.What = "the folder walk of " + path;
    how.Timeout = bound;
    how.User = user;
    return RunInChild(
        [&] {
            if (prepare && !prepare())
                return std::string("unprepared");
            return std::to_string(FolderSize(path, recurse));
        },
        how);
}

// The total of a walk, or nothing with the reason added to the test's failures.
std::optional<ByteCount> TotalOf(const ChildReply &reply)
{
    if (!reply.Text || *reply.Text == "unprepared") {
        ADD_FAILURE() << (reply.Text ? "the child could not be prepared" : reply.Failure);
        return std::nullopt;
    }
    return std::stoull(*reply.Text);
}

// FolderSize of a small tree, bounded in time: a tree with links that leads the walk round in
// circles fails the case within seconds.
std::optional<ByteCount> Walk(const std::string &path, bool recurse = true)
{
    return TotalOf(WalkInChild(path, recurse, kSmallTreeBound));
}

class FolderSizeTest : public ::testing::Test
{
protected:
    // The chosen folder of most cases; its parent, the temporary folder, holds nothing else, so
    // its size stays put while a case runs.
    std::string Root() const { return m_temp / "root"; }
    std::string In(const std::string &relative) const { return Root() + "/" + relative; }
    ByteCount Parent() const { return Size(m_temp.Path()); }

    void SetUp() override { MakeDir(Root()); }

    TempDir m_temp;
};

// ---------------------------------------------------------------------------------------------
// Sums: every listed entry, folders once per name, files by their length

TEST_F(FolderSizeTest, EmptyFolderCountsItsDotAndDotDot)
{
    const ByteCount expected = Size(Root()) + Parent();
    for (const std::string &spelling : {Root(), Root() + "/", Root() + "//", Root() + "/."}) {
        EXPECT_EQ(Walk(spelling, true), expected) << spelling;
        EXPECT_EQ(Walk(spelling, false), expected) << spelling;
    }
}

// Each folder is counted as its entry in its parent, as its own "." and as the ".." of each of
// its subfolders; the chosen folder's parent appears once, as its "..".
TEST_F(FolderSizeTest, NestedFoldersCountedOncePerName)
{
    MakeDir(In("a"));
    MakeDir(In("a/b"));
    const ByteCount root = Size(Root()), a = Size(In("a")), b = Size(In("a/b"));

    EXPECT_EQ(Walk(Root(), true), 2 * root + 3 * a + 2 * b + Parent());
    EXPECT_EQ(Walk(Root(), false), root + a + Parent());
    EXPECT_EQ(Walk(In("a"), true), 2 * a + 2 * b + root);
}

// Where every folder reports 4096 bytes (as on ext4 with few entries) the figure is known.
TEST_F(FolderSizeTest, NestedFoldersOf4096BytesTotal32768)
{
    MakeDir(In("a"));
    MakeDir(In("a/b"));
    for (const std::string &folder : {m_temp.Path(), Root(), In("a"), In("a/b")}) {
        if (Size(folder) != 4096)
            GTEST_SKIP() << "folders here do not report 4096 bytes";
    }
    EXPECT_EQ(Walk(Root(), true), 32768u);
}

TEST_F(FolderSizeTest, FilesAddTheirLengthsHiddenOnesToo)
{
    WriteFile(In("empty"), "");
    WriteFile(In("one"), "x");
    WriteFile(In(".hidden"), "seven!!");
    MakeFile(In("big"), 100000);
    MakeDir(In("sub"));
    MakeFile(In("sub/page"), 4096);
    MakeDir(In("sub/.deeper"));
    MakeFile(In("sub/.deeper/last"), 12345);
    const ByteCount root = Size(Root()), sub = Size(In("sub")), deeper = Size(In("sub/.deeper"));

    const ByteCount files = 0 + 1 + 7 + 100000 + 4096 + 12345;
    EXPECT_EQ(Walk(Root(), true), files + 2 * root + 3 * sub + 2 * deeper + Parent());
    EXPECT_EQ(Walk(Root(), false), 0 + 1 + 7 + 100000 + root + sub + Parent());
}

// A listing longer than one read of names must be taken in whole.
TEST_F(FolderSizeTest, LargeListingIsReadInFull)
{
    ByteCount files = 0;
    const std::string longName(150, 'f');
    for (int i = 0; i < 3000; ++i) {
        MakeFile(In(longName + std::to_string(i)), i % 97);
        files += i % 97;
    }
    EXPECT_EQ(Walk(Root(), true), files + Size(Root()) + Parent());
}

TEST_F(FolderSizeTest, HardLinksCountOncePerName)
{
    MakeFile(In("file"), 1000);
    MakeDir(In("sub"));
    ASSERT_EQ(::link(In("file").c_str(), In("sub/again").c_str()), 0);
    ASSERT_EQ(::link(In("file").c_str(), In("third").c_str()), 0);
    const ByteCount root = Size(Root()), sub = Size(In("sub"));

    EXPECT_EQ(Walk(Root(), true), 3 * 1000 + 2 * root + 2 * sub + Parent());
}

// ---------------------------------------------------------------------------------------------
// Links: followed, and a folder on the descent path not entered again

TEST_F(FolderSizeTest, LinksAreFollowedAndDanglingOnesAddNothing)
{
    MakeFile(In("file"), 777);
    MakeSymlink("file", In("to-file"));
    MakeSymlink("nowhere", In("dangling"));
    MakeSymlink(In("dangling"), In("to-dangling"));
    const ByteCount root = Size(Root());

    EXPECT_EQ(Walk(Root(), true), 2 * 777 + root + Parent());
}

// The linked folder is listed as any other: its "." is the folder and its ".." the folder's
// real parent, wherever the link is.
TEST_F(FolderSizeTest, LinkToFolderIsDescended)
{
    MakeDir(In("real"));
    MakeFile(In("real/inside"), 300);
    MakeDir(In("elsewhere"));
    MakeSymlink("../real", In("elsewhere/link"));
    const ByteCount root = Size(Root()), real = Size(In("real")), elsewhere = Size(In("elsewhere"));

    // Each way in to "real" sees: its entry, its ".", its ".." (root) and the file.
    const ByteCount realSeen = real + real + root + 300;
    EXPECT_EQ(Walk(Root(), true), root + Parent() + 2 * realSeen + elsewhere + elsewhere + root);
    EXPECT_EQ(Walk(In("elsewhere"), true), elsewhere + root + realSeen);
    EXPECT_EQ(Walk(In("elsewhere"), false), elsewhere + root + real);
}

TEST_F(FolderSizeTest, TwoLinksToOneFolderAreBothDescended)
{
    MakeDir(In("shared"));
    MakeFile(In("shared/data"), 500);
    MakeSymlink("shared", In("first"));
    MakeSymlink(In("shared"), In("second"));
    const ByteCount root = Size(Root()), shared = Size(In("shared"));

    const ByteCount sharedSeen = shared + shared + root + 500;
    EXPECT_EQ(Walk(Root(), true), root + Parent() + 3 * sharedSeen);
}

// A link inside root/a/b back to a folder on the descent path counts as an entry of that
// folder's size and is not entered again.
struct BackLink
{
    const char *name;
    const char *target;  // relative; null for the chosen folder's absolute path
    const char *leadsTo; // the folder it leads to, relative to the chosen one ("" for itself)
};

void PrintTo(const BackLink &backLink, std::ostream *out)
{
    *out << backLink.name;
}

class FolderSizeBackLinkTest : public FolderSizeTest, public ::testing::WithParamInterface<BackLink>
{
};

TEST_P(FolderSizeBackLinkTest, CountedAsEntryNotDescended)
{
    MakeDir(In("a"));
    MakeDir(In("a/b"));
    MakeFile(In("a/b/file"), 10);
    const BackLink &link = GetParam();
    MakeSymlink(link.target != nullptr ? link.target : Root(), In("a/b/back"));
    const ByteCount root = Size(Root()), a = Size(In("a")), b = Size(In("a/b"));
    const ByteCount back = Size(*link.leadsTo != '\0' ? In(link.leadsTo) : Root());

    EXPECT_EQ(Walk(Root(), true), 2 * root + 3 * a + 2 * b + Parent() + 10 + back);
}

INSTANTIATE_TEST_SUITE_P(Targets, FolderSizeBackLinkTest,
                         ::testing::Values(BackLink{"Itself", ".", "a/b"},
                                           BackLink{"Parent", "..", "a"},
                                           BackLink{"ChosenFolderRelative", "../..", ""},
                                           BackLink{"ChosenFolderAbsolute", nullptr, ""}),
                         [](const ::testing::TestParamInfo<BackLink> &info) {
                             return info.param.name;
                         });

// Folders linked to each other are each entered from the other's side, once, and there the
// link back is only an entry.
TEST_F(FolderSizeTest, MutualLinksAreEnteredOnceFromEachSide)
{
    MakeDir(In("a"));
    MakeDir(In("b"));
    MakeSymlink("../b", In("a/to-b"));
    MakeSymlink("../a", In("b/to-a"));
    const ByteCount root = Size(Root()), a = Size(In("a")), b = Size(In("b"));

    // From a: ".", "..", to-b, and in b: ".", "..", to-a as an entry only; likewise from b.
    const ByteCount fromA = (a + root + b) + (b + root + a);
    const ByteCount fromB = (b + root + a) + (a + root + b);
    EXPECT_EQ(Walk(Root(), true), root + Parent() + a + b + fromA + fromB);
}

// Only the descent path guards against loops: a link out to the chosen folder's parent is
// entered, and in there the chosen folder is an entry only.
TEST_F(FolderSizeTest, LinkOutToParentIsDescendedButChosenFolderNotAgain)
{
    MakeDir(In("inner"));
    MakeSymlink("..", In("inner/up"));
    const ByteCount inner = Size(In("inner")), root = Size(Root());

    // inner: ".", "..", up; through up, root: ".", "..", and inner as an entry only.
    EXPECT_EQ(Walk(In("inner"), true), inner + root + root + (root + Parent() + inner));
}

// ---------------------------------------------------------------------------------------------
// What is not a folder, and files past 32 bits

TEST_F(FolderSizeTest, WhatIsNotAFolderGivesZero)
{
    MakeFile(In("file"), 4321);
    MakeSymlink("file", In("to-file"));
    MakeSymlink("missing", In("dangling"));
    for (const std::string &path : {In("file"), In("to-file"), In("dangling"), In("missing"),
                                    In("file/"), In("missing/deeper"), std::string()}) {
        EXPECT_EQ(Walk(path, true), 0u) << '"' << path << '"';
        EXPECT_EQ(Walk(path, false), 0u) << '"' << path << '"';
    }
}

TEST_F(FolderSizeTest, SparseFileCountsWithItsFullLength)
{
    MakeSparseFile(In("sparse"), kLengthPast32Bits);
    EXPECT_EQ(Walk(Root(), true), kLengthPast32Bits + Size(Root()) + Parent());
}

TEST_F(FolderSizeTest, FileDatedPast2038Counts)
{
    MakeFile(In("future"), 4321);
    SetModifiedSeconds(In("future"), kSecondsPast2038);
    EXPECT_EQ(Walk(Root(), true), 4321 + Size(Root()) + Parent());
}

// ---------------------------------------------------------------------------------------------
// Deep trees: paths far beyond PATH_MAX, walked with a few descriptors

// A chain of folders root/n/n/.../n with, at every level but the last, `leaves` empty
// subfolders beside the next one; the last level holds a file. Built through descriptors, as
// its paths may be far longer than PATH_MAX. Returns the total FolderSize should find.
ByteCount MakeComb(const std::string &base, const std::string &rootName, int depth,
                   const std::string &chainName, int leaves, off_t lastFileLength)
{
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0 || ::mkdirat(baseFd, rootName.c_str(), 0755) != 0) {
        ADD_FAILURE() << "making " << rootName << ": " << std::strerror(errno);
        return 0;
    }
    ByteCount total = FdSize(baseFd); // the chosen folder's ".."
    int fd = ::openat(baseFd, rootName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(baseFd);
    for (int level = 0; fd >= 0; ++level) {
        int subfolders = 0;
        if (level < depth) {
            for (int leaf = 0; leaf < leaves; ++leaf) {
                const std::string leafName = "leaf" + std::to_string(leaf);
                EXPECT_EQ(::mkdirat(fd, leafName.c_str(), 0755), 0);
                struct stat st;
                EXPECT_EQ(::fstatat(fd, leafName.c_str(), &st, 0), 0);
                total += 2 * static_cast<ByteCount>(st.st_size); // entry and "."
            }
            // Made last, so that file systems listing newest first list it first and the
            // level still has leaves to enter after the whole deeper chain.
            EXPECT_EQ(::mkdirat(fd, chainName.c_str(), 0755), 0) << "level " << level;
            subfolders = leaves + 1;
        } else {
            const int file = ::openat(fd, "last", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            EXPECT_GE(file, 0);
            EXPECT_EQ(::ftruncate(file, lastFileLength), 0);
            ::close(file);
            total += static_cast<ByteCount>(lastFileLength);
        }
        // Entry in the parent (but for the chosen folder), "." and the ".." of each subfolder.
        total += FdSize(fd) * static_cast<ByteCount>((level > 0 ? 1 : 0) + 1 + subfolders);

        const int next = level < depth
                             ? ::openat(fd, chainName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        if (level < depth && next < 0)
            ADD_FAILURE() << "openat at level " << level << ": " << std::strerror(errno);
        ::close(fd);
        fd = next;
    }
    return total;
}

// The comb is made by MakeComb itself; the temporary folder removes it, however deep.
class FolderSizeDeepTest : public FolderSizeTest
{
protected:
    void SetUp() override {}
};

TEST_F(FolderSizeDeepTest, ChainFarBeyondPathMaxIsSummedInFull)
{
    const ByteCount expected = MakeComb(m_temp.Path(), "root", 3000, "nested-folder", 0, 4242);
    const int freeFd = LowestFreeFd();

    EXPECT_EQ(FolderSize(Root(), true), expected);
    EXPECT_EQ(LowestFreeFd(), freeFd) << "a descriptor was left open";

    const std::optional<ByteCount> limited = TotalOf(WalkInChild(Root(), true, kDeepTreeBound, [] {
        const rlimit limit{16, 16};
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }));
    EXPECT_EQ(limited, expected) << "with 16 descriptors";
}

// Levels with leaves still to enter keep their descriptors while the chain below is walked;
// past the limit they are closed and later reopened through relative paths longer than
// PATH_MAX, which go in pieces.
TEST_F(FolderSizeDeepTest, FoldersReopenedWhenDescriptorsRunShort)
{
    const std::string longName(200, 'n');
    const ByteCount expected = MakeComb(m_temp.Path(), "root", 60, longName, 3, 99);
    const int freeFd = LowestFreeFd();

    EXPECT_EQ(FolderSize(Root(), true), expected);
    EXPECT_EQ(LowestFreeFd(), freeFd) << "a descriptor was left open";

    // 16 descriptors in all, and then only two more than the process already holds.
    for (const bool tight : {false, true}) {
        const std::optional<ByteCount> limited =
            TotalOf(WalkInChild(Root(), true, kDeepTreeBound, [tight] {
                rlim_t limit = 16;
                if (tight) {
                    int free = 0;
                    for (limit = 0; free < 2; ++limit)
                        free += ::fcntl(static_cast<int>(limit), F_GETFD) < 0 ? 1 : 0;
                }
                const rlimit limits{limit, limit};
                return ::setrlimit(RLIMIT_NOFILE, &limits) == 0;
            }));
        EXPECT_EQ(limited, expected) << (tight ? "with two descriptors" : "with 16");
    }
}

// ---------------------------------------------------------------------------------------------
// Permissions: what cannot be listed or examined counts as absent

// Permissions are met in a child process, which gives up root's rights first if it has them.
struct Restricted
{
    const char *name;
    const char *folder; // relative to the chosen folder; "" for the chosen folder itself
    mode_t mode;
    bool onlyItsEntry; // else the whole sum is 0
};

void PrintTo(const Restricted &restricted, std::ostream *out)
{
    *out << restricted.name;
}

class FolderSizePermissionTest : public FolderSizeTest,
                                 public ::testing::WithParamInterface<Restricted>
{
};

TEST_P(FolderSizePermissionTest, WhatCannotBeListedOrExaminedCountsAsAbsent)
{
    MakeFile(In("kept"), 50);
    MakeDir(In("sub"));
    MakeFile(In("sub/hidden-away"), 60000);
    MakeDir(In("sub/deeper"));
    for (const std::string &folder : {m_temp.Path(), Root(), In("sub")})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const ByteCount root = Size(Root()), sub = Size(In("sub"));
    const std::string restricted = *GetParam().folder ? In(GetParam().folder) : Root();
    ASSERT_EQ(::chmod(restricted.c_str(), GetParam().mode), 0);

    // Root gives up its rights, so that the case means the same when run as root; the chosen
    // folder must at least be reachable, or the case shows nothing.
    const std::string parent = m_temp.Path();
    const ChildReply reply = WalkInChild(
        Root(), true, kSmallTreeBound, [&parent] { return ::access(parent.c_str(), X_OK) == 0; },
        ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt);
    // Without such a user the case shows nothing: the suite cannot meet its condition, and says so.
    ASSERT_FALSE(reply.UserRefused || reply.Text == "unprepared")
        << "the walk cannot run as an unprivileged user (uid " << kNobody << " when run as root) "
        << "that reaches " << Root() << ": the temporary folder and those above it must be "
        << "searchable by every user";
    EXPECT_EQ(TotalOf(reply), GetParam().onlyItsEntry ? root + Parent() + 50 + sub : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FolderSizePermissionTest,
    ::testing::Values(Restricted{"SubfolderNotReadable", "sub", 0311, true},
                      Restricted{"SubfolderNotSearchable", "sub", 0644, true},
                      Restricted{"SubfolderClosed", "sub", 0000, true},
                      Restricted{"ChosenFolderNotReadable", "", 0311, false},
                      Restricted{"ChosenFolderNotSearchable", "", 0644, false}),
    [](const ::testing::TestParamInfo<Restricted> &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The size text

struct LabelCase
{
    ByteCount bytes;
    const char *text;
};

// Test listings show the byte count rather than the bytes of the row, which hold an address that
// changes from build to build.
void PrintTo(const LabelCase &c, std::ostream *out)
{
    *out << c.bytes;
}

class FolderSizeTextTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(FolderSizeTextTest, ShowsWholeMegabytesTruncated)
{
    EXPECT_EQ(FolderSizeText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, FolderSizeTextTest,
                         ::testing::Values(LabelCase{0, "Folder size: 0.00 MB"},
                                           LabelCase{1048575, "Folder size: 0.00 MB"},
                                           LabelCase{1048576, "Folder size: 1.00 MB"},
                                           LabelCase{1572864, "Folder size: 1.00 MB"},
                                           LabelCase{2147483648u, "Folder size: 2048.00 MB"},
                                           LabelCase{5368709120u, "Folder size: 5120.00 MB"},
                                           LabelCase{1048576ull * 1234567,
                                                     "Folder size: 1234567.00 MB"},
                                           LabelCase{std::numeric_limits<ByteCount>::max(),
                                                     "Folder size: 17592186044415.00 MB"}));

// A locale whose decimal separator is a comma: the one named in QUILLPRESS_COMMA_LOCALE when
// that is set, else an installed one, or else de_DE compiled with localedef into dir and found
// through LOCPATH. Empty when none can be had.
std::string CommaLocale(const TempDir &dir)
{
    if (const char *made = std::getenv("QUILLPRESS_COMMA_LOCALE"))
        return std::setlocale(LC_ALL, made) != nullptr ? made : std::string();
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr)
            return name;
    }
    const std::string compile =
        "localedef -i de_DE -f UTF-8 '" + dir.Path() + "/de_DE.UTF-8' > /dev/null 2>&1";
    if (std::system(compile.c_str()) != 0)
        return {};
    ::setenv("LOCPATH", dir.Path().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        ::unsetenv("LOCPATH");
        return {};
    }
    return "de_DE.UTF-8";
}

TEST(FolderSizeTextLocaleTest, IgnoresTheLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    TempDir dir;
    const std::string chosen = CommaLocale(dir);
    // The scripts make such a locale and name it here: under them the case never skips.
    if (const char *made = std::getenv("QUILLPRESS_COMMA_LOCALE")) {
        ASSERT_FALSE(chosen.empty()) << "the locale " << made << " that was made cannot be set";
    }
    if (chosen.empty())
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::locale previous = std::locale::global(std::locale(chosen));

    const std::string small = FolderSizeText(1572864);
    const std::string large = FolderSizeText(5368709120u * 1000);

    std::locale::global(previous);
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
    EXPECT_EQ(small, "Folder size: 1.00 MB") << chosen;
    EXPECT_EQ(large, "Folder size: 5120000.00 MB") << chosen;
}

} // namespace
