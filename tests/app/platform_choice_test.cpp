// SPDX-License-Identifier: GPL-2.0-or-later
// The argument vector Qt is started with: Qt's X11 platform unless the user names a platform.
#include "platform_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each row pairs a command line and a platform variable with the argument vector expected back.
// The test turns the row into a C-style argv, hands it to WithX11Platform and compares the words
// returned, so a new case needs only a new row. Rows are filled by position, so the order of the
// fields matters.
struct PlatformCase
{
    const char *Name;
    std::vector<std::string> Arguments;
    std::optional<std::string> Variable; // QT_QPA_PLATFORM; nothing: unset
    std::vector<std::string> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlatformCase.
void PrintTo(const PlatformCase &c, std::ostream *out)
{
    *out << c.Name;
}

class PlatformChoiceTest : public testing::TestWithParam<PlatformCase>
{
};

TEST_P(PlatformChoiceTest, AddsTheX11PlatformUnlessOneIsNamed)
{
    const PlatformCase &c = GetParam();
    // A writable copy, since argv takes non-const pointers and the row is const. It must not be
    // resized or destroyed while argv or the result is in use, as they may point into its strings.
    std::vector<std::string> words = c.Arguments;
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The count leaves out the closing null: {"quillpress"} gives 1 with two entries in argv, and
    // NoProgramName gives 0 with the null alone. An unset variable goes in as a null pointer, an
    // empty one as a pointer to "".
    const std::vector<char *> result = WithX11Platform(static_cast<int>(words.size()), argv.data(),
                                                       c.Variable ? c.Variable->c_str() : nullptr);

    // Stops the test here, because back() and end() - 1 below need at least one element.
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result.back(), nullptr) << "the vector does not end as argv does";
    // The last entry is dropped because a std::string cannot be built from a null pointer.
    const std::vector<std::string> resultWords(result.begin(), result.end() - 1);
    EXPECT_EQ(resultWords, c.Expected);
}

// The lambda at the end makes Name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PlatformChoice, PlatformChoiceTest,
    testing::Values(
        PlatformCase{
            "NothingNamed", {"quillpress"}, std::nullopt, {"quillpress", "-platform", "xcb"}},
        PlatformCase{"OtherArgumentsKeptInOrder",
                     {"quillpress", "-style", "Fusion", "file"},
                     std::nullopt,
                     {"quillpress", "-platform", "xcb", "-style", "Fusion", "file"}},
        PlatformCase{"VariableNamesOne", {"quillpress"}, "wayland", {"quillpress"}},
        PlatformCase{
            "EmptyVariableNamesNone", {"quillpress"}, "", {"quillpress", "-platform", "xcb"}},
        PlatformCase{"OptionNamesOne",
                     {"quillpress", "-style", "Fusion", "-platform", "wayland"},
                     std::nullopt,
                     {"quillpress", "-style", "Fusion", "-platform", "wayland"}},
        PlatformCase{"DoubleDashOptionNamesOne",
                     {"quillpress", "--platform", "wayland"},
                     std::nullopt,
                     {"quillpress", "--platform", "wayland"}},
        PlatformCase{"OptionAndVariableKeptAsGiven",
                     {"quillpress", "-platform", "xcb"},
                     "wayland",
                     {"quillpress", "-platform", "xcb"}},
        // Qt 6.4 takes neither as its option: the window would go to its default platform.
        PlatformCase{"JoinedFormIsNoOption",
                     {"quillpress", "-platform=wayland"},
                     std::nullopt,
                     {"quillpress", "-platform", "xcb", "-platform=wayland"}},
        PlatformCase{"OptionWithoutNameIsNoOption",
                     {"quillpress", "-platform"},
                     std::nullopt,
                     {"quillpress", "-platform", "xcb", "-platform"}},
        PlatformCase{"NoProgramName", {}, std::nullopt, {"", "-platform", "xcb"}}),
    [](const testing::TestParamInfo<PlatformCase> &info) { return std::string(info.param.Name); });

} // namespace
