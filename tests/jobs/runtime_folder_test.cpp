// SPDX-License-Identifier: GPL-2.0-or-later
// The runtime folder the application is built with, and what is left of it afterwards.
#include "runtime_folder.h"

#include "environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// What the runtime variable holds before: the test's own folder, nothing, or an empty text.
enum class Given { Folder, Unset, Empty };

struct RuntimeCase
{
    std::string Name;
    Given Runtime;
    bool FolderMade; // a folder of the program's own while held
};

void PrintTo(const RuntimeCase &c, std::ostream *out)
{
    *out << c.Name;
}

// The two folders are kept apart so that a listing of m_temporary shows what the hold made,
// without the given runtime folder mixed in.
class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase>
{
protected:
    TempDir m_given;
    TempDir m_temporary;
};

// Sets both variables for one row, records what is visible during the hold, and does most of its
// checking once the hold has ended.
TEST_P(RuntimeFolderTest, NamedWhileHeldAndGoneAfter)
{
    const RuntimeCase &c = GetParam();
    const ScopedEnv temporary("TMPDIR", m_temporary.Path());
    const std::optional<std::string> before =
        c.Runtime == Given::Folder  ? std::optional<std::string>(m_given.Path())
        : c.Runtime == Given::Empty ? std::optional<std::string>("")
                                    : std::nullopt;
    const ScopedEnv runtime("XDG_RUNTIME_DIR", before);
    // Taken after both ScopedEnv objects have set their variables, so the later comparison is with
    // what the hold found, not with what the test process started with.
    const std::vector<std::string> environment = EnvironmentWithout();

    // Declared outside the block because a folder made for the hold is gone after it: its name,
    // listing and status must be captured while the hold lasts.
    std::optional<std::string> seen;
    std::vector<std::string> inTemporary;
    struct stat status = {};
    {
        RuntimeFolderHeld held;
        seen = Variable("XDG_RUNTIME_DIR");
        inTemporary = PathsBelow(m_temporary.Path());
        ASSERT_EQ(::stat(seen.value_or("").c_str(), &status), 0) << "no folder named: " << *seen;
        EXPECT_EQ(held.MadeFolder().empty(), !c.FolderMade);
    }
    if (c.FolderMade) {
        // One entry means the folder itself, with nothing inside it.
        EXPECT_EQ(inTemporary.size(), 1u);
        EXPECT_EQ(*seen, m_temporary / inTemporary.front());
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask drops the file type bits: 040700 & 07777 leaves 0700. Setuid, setgid and sticky
        // bits stay in the comparison, so they must be clear too.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, ::getuid());
    } else {
        EXPECT_EQ(seen, before);
    }
    EXPECT_EQ(EnvironmentWithout(), environment);
    EXPECT_EQ(PathsBelow(m_temporary.Path()), std::vector<std::string>{})
        << "the folder made is still there";
}

INSTANTIATE_TEST_SUITE_P(RuntimeFolder, RuntimeFolderTest,
                         ::testing::Values(RuntimeCase{"GivenFolderKept", Given::Folder, false},
                                           RuntimeCase{"UnsetGetsOneOfItsOwn", Given::Unset, true},
                                           RuntimeCase{"EmptyGetsOneOfItsOwn", Given::Empty, true}),
                         [](const auto &info) { return info.param.Name; });

// A folder that is not empty when the hold ends is another program's business: it stays.
TEST(RuntimeFolderHeldTest, FolderWithSomethingInItStays)
{
    TempDir temporary;
    const ScopedEnv temporaryFolder("TMPDIR", temporary.Path());
    const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    std::string made;
    {
        RuntimeFolderHeld held;
        made = held.MadeFolder();
        WriteFile(made + "/socket", "");
    }
    // The variable goes back to unset even though the folder stays.
    EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), std::nullopt);
    // The folder made and the file written into it.
    EXPECT_EQ(PathsBelow(temporary.Path()).size(), 2u);
}

} // namespace
