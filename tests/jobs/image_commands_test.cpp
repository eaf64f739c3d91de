// SPDX-License-Identifier: GPL-2.0-or-later
// The build commands' input checks and the exact mkisofs argument vectors they produce.
#include "image_commands.h"

#include "image_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A request that passes both input checks, with nothing ticked and no extra options.
ImageRequest PlainRequest()
{
    // Tests start from this request and overwrite only the fields they are about. Both paths are
    // non-empty, so a message can come only from a path the test itself changed, and the expected
    // vectors that start with "-J" alone rely on the options staying unticked.
    ImageRequest request;
    request.SourceFolder = "/home/user/data";
    request.OutputFile = "/tmp/out.iso";
    request.VolumeLabel = "DISC";
    return request;
}

// ---------------------------------------------------------------------------------------------
// Input checks

struct CheckCase
{
    // Doubles as the test's name through the generator passed at instantiation, so it must be
    // unique in the suite and hold only letters, digits and underscores.
    std::string Name;
    std::string SourceFolder;
    std::string OutputFile;
    // The empty string marks a row that must be accepted; both tests branch on it to decide
    // whether there are arguments to look at.
    std::string Message;
};

// Test listings show the case name rather than the bytes of the row.
void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.Name;
}

// Both tests below run over the one table, so a row added for one job must hold for the other as
// well.
class InputCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(InputCheckTest, IsoJobReportsTheFirstFailedCheck)
{
    const CheckCase &c = GetParam();
    ImageRequest request = PlainRequest();
    request.SourceFolder = c.SourceFolder;
    request.OutputFile = c.OutputFile;

    const BuildOutcome outcome = BuildIsoJob(request);
    EXPECT_EQ(outcome.Message, c.Message);
    if (c.Message.empty()) {
        // Must be an ASSERT: with fewer than two arguments, size() - 2 would wrap around to a huge
        // index and back() could be called on an empty vector.
        ASSERT_GE(outcome.Job.Arguments.size(), 2u);
        // Only the tail is compared here, source folder last and output file just before it;
        // IsoArgumentsTest compares whole vectors.
        EXPECT_EQ(outcome.Job.Arguments.back(), c.SourceFolder);
        EXPECT_EQ(outcome.Job.Arguments[outcome.Job.Arguments.size() - 2], c.OutputFile);
    }
}

TEST_P(InputCheckTest, VideoDvdJobReportsTheFirstFailedCheck)
{
    const CheckCase &c = GetParam();
    const BuildOutcome outcome = BuildVideoDvdJob(c.SourceFolder, c.OutputFile);
    EXPECT_EQ(outcome.Message, c.Message);
    if (c.Message.empty()) {
        // The two paths are this job's only inputs, so the complete vector can be compared for
        // every accepted row.
        EXPECT_EQ(outcome.Job.Arguments, VideoDvdArguments(c.SourceFolder, c.OutputFile));
    }
}

// BothEmpty fixes the order of the checks: both fields fail, yet the folder's message is expected.
// FolderTabOutputEmpty shows the reverse side: the tab passes the folder check, so the output's
// message comes through.
INSTANTIATE_TEST_SUITE_P(
    Checks, InputCheckTest,
    ::testing::Values(CheckCase{"BothEmpty", "", "", "Choose a folder"},
                      CheckCase{"FolderEmpty", "", "/tmp/out.iso", "Choose a folder"},
                      CheckCase{"OutputEmpty", "/data", "", "Choose an ISO-FILE"},
                      CheckCase{"BothGiven", "/data", "/tmp/out.iso", ""},
                      // Only the empty text fails: blanks are taken as they stand.
                      CheckCase{"FolderSingleBlank", " ", "/tmp/out.iso", ""},
                      CheckCase{"OutputSingleBlank", "/data", " ", ""},
                      CheckCase{"BothSingleBlank", " ", " ", ""},
                      CheckCase{"FolderTabOutputEmpty", "\t", "", "Choose an ISO-FILE"}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// Data image: the ticked options, the fields and the extra options, as the shared table has them

class IsoArgumentsTest : public ::testing::TestWithParam<IsoCase>
{
};

TEST_P(IsoArgumentsTest, ArgumentsInTheFixedOrder)
{
    const IsoCase &c = GetParam();
    const BuildOutcome outcome = BuildIsoJob(c.Request);
    EXPECT_EQ(outcome.Message, c.Message);
    // A row with a message expects the title and the program to be empty too, so a rejected
    // request leaves nothing that could be started.
    EXPECT_EQ(outcome.Job.WindowTitle, c.Message.empty() ? "Burn ISO" : "");
    EXPECT_EQ(outcome.Job.Program, c.Message.empty() ? "mkisofs" : "");
    // Compared without a branch, so a rejected row states its expected arguments itself, like any
    // other.
    EXPECT_EQ(outcome.Job.Arguments, c.Arguments);
}

// The name generator has to return a std::string, hence the explicit conversion of Name.
INSTANTIATE_TEST_SUITE_P(Table, IsoArgumentsTest, ::testing::ValuesIn(IsoCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// Data image: the extra options text, placed after the fixed options and before the label

struct CharsetCase
{
    std::string Name;
    std::string Text;
    // The expected pieces in order, used twice: against the splitter alone and inside the full
    // argument vector.
    Args Pieces;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CharsetCase.
void PrintTo(const CharsetCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CharsetTextTest : public ::testing::TestWithParam<CharsetCase>
{
};

TEST_P(CharsetTextTest, SplitAtBlanks)
{
    EXPECT_EQ(SplitCharsetText(GetParam().Text), GetParam().Pieces);
}

// Repeats the table through BuildIsoJob, which shows that the job uses the same splitting. Rows
// with no pieces, such as OneSpace, also show that blank text adds no empty argument.
TEST_P(CharsetTextTest, PiecesGoBetweenFixedOptionsAndLabel)
{
    const CharsetCase &c = GetParam();
    ImageRequest request = PlainRequest();
    // Ticking one option puts "-udf" after "-J", so pieces inserted straight after "-J" would fail
    // the comparison.
    request.UdfFormat = true;
    request.CharsetText = c.Text;

    EXPECT_EQ(BuildIsoJob(request).Job.Arguments,
              IsoArguments({"-J", "-udf"}, c.Pieces, "DISC", "/tmp/out.iso", "/home/user/data"));
}

// Quotes do not group: the text -V "My Disc" 'x y' gives five pieces, cut at each of its four
// spaces, with the quote characters kept. In NoBreakSpaceIsNoBlank the literal is broken before
// the b because a hex escape takes in every hex digit that follows, and b is one.
INSTANTIATE_TEST_SUITE_P(
    Texts, CharsetTextTest,
    ::testing::Values(
        CharsetCase{"Empty", "", {}}, CharsetCase{"OneSpace", " ", {}},
        CharsetCase{"AllBlanks", "  \t \t\t  ", {}},
        CharsetCase{"OneWord", "-input-charset", {"-input-charset"}},
        CharsetCase{"TwoWords", "-input-charset utf-8", {"-input-charset", "utf-8"}},
        CharsetCase{"RepeatedLeadingTrailingBlanks",
                    "  \t-input-charset \t  utf-8\t ",
                    {"-input-charset", "utf-8"}},
        CharsetCase{"TabsOnly", "a\tb\t\tc", {"a", "b", "c"}},
        CharsetCase{
            "QuotesStayInsidePieces", "-V \"My Disc\" 'x y'", {"-V", "\"My", "Disc\"", "'x", "y'"}},
        CharsetCase{"BackslashDoesNotEscapeBlank", "a\\ b", {"a\\", "b"}},
        // Only spaces and tabs are blanks: other control characters stay inside a piece.
        CharsetCase{"NewlineIsNoBlank", "a\nb c", {"a\nb", "c"}},
        CharsetCase{"LeadingTrailingNewlineKept", "\na\n", {"\na\n"}},
        CharsetCase{"CarriageReturnIsNoBlank", "a\rb", {"a\rb"}},
        CharsetCase{"VerticalTabAndFormFeedAreNoBlanks", "a\vb\fc", {"a\vb\fc"}},
        CharsetCase{"NoBreakSpaceIsNoBlank",
                    "a\xc2\xa0"
                    "b",
                    {"a\xc2\xa0"
                     "b"}},
        CharsetCase{"ShellCharactersKept", "$(id) `id` ;* ~x", {"$(id)", "`id`", ";*", "~x"}}),
    [](const auto &info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// Field values pass unchanged, each as one argument

struct FieldCase
{
    std::string Name;
    // Appended to a prefix in both tests, so a field is never empty and the input checks always
    // pass.
    std::string Value;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.Name;
}

class FieldValueTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldValueTest, IsoJobTakesEachFieldAsOneArgument)
{
    const std::string &v = GetParam().Value;
    ImageRequest request = PlainRequest();
    // Each field gets its own prefix, so two swapped fields fail the comparison even though they
    // share the same value.
    request.SourceFolder = "src" + v;
    request.OutputFile = "out" + v;
    request.VolumeLabel = "label" + v;

    EXPECT_EQ(BuildIsoJob(request).Job.Arguments,
              IsoArguments({"-J"}, {}, "label" + v, "out" + v, "src" + v));
}

TEST_P(FieldValueTest, VideoDvdJobTakesEachFieldAsOneArgument)
{
    const std::string &v = GetParam().Value;
    EXPECT_EQ(BuildVideoDvdJob("src" + v, "out" + v).Job.Arguments,
              VideoDvdArguments("src" + v, "out" + v));
}

// For the Blanks row the folder becomes "src  my  disc\t2 " and must arrive as one argument with
// its double and trailing blanks intact. HighBytes ends in bytes that are not valid UTF-8, so a
// conversion that replaces such bytes would show up.
INSTANTIATE_TEST_SUITE_P(Values, FieldValueTest,
                         ::testing::Values(FieldCase{"Blanks", "  my  disc\t2 "},
                                           FieldCase{"SingleQuotes", "it's 'here'"},
                                           FieldCase{"DoubleQuotes", "say \"hi\""},
                                           FieldCase{"Backslashes", "C:\\x\\ y\\"},
                                           FieldCase{"Dollars", "$HOME ${PATH} $(id) $"},
                                           FieldCase{"Backquotes", "`id`"},
                                           FieldCase{"Newline", "two\nlines"},
                                           FieldCase{"HighBytes", "caf\xc3\xa9 \xff\xfe"}),
                         [](const auto &info) { return info.param.Name; });

TEST(IsoJob, EmptyLabelIsAnEmptyArgument)
{
    ImageRequest request = PlainRequest();
    // Unlike the two paths, an empty label is accepted; it keeps its place as an empty string
    // instead of being dropped.
    request.VolumeLabel = "";
    EXPECT_EQ(BuildIsoJob(request).Job.Arguments,
              IsoArguments({"-J"}, {}, "", "/tmp/out.iso", "/home/user/data"));
}

TEST(IsoJob, BlankFolderBecomesItsOwnArgument)
{
    ImageRequest request = PlainRequest();
    request.SourceFolder = " ";
    request.OutputFile = " ";
    request.VolumeLabel = " ";
    const BuildOutcome outcome = BuildIsoJob(request);
    // Stops here if a blank path was rejected, since the argument comparison would then only
    // repeat that failure.
    ASSERT_EQ(outcome.Message, "");
    EXPECT_EQ(outcome.Job.Arguments, IsoArguments({"-J"}, {}, " ", " ", " "));
}

TEST(IsoJob, LabelLookingLikeOptionsIsNotSplit)
{
    // The label and the file names are never cut like the extra options text.
    ImageRequest request = PlainRequest();
    request.VolumeLabel = "-o /etc/passwd";
    // Filled in so that both treatments meet in one call: this text becomes two arguments, while
    // the label, which also contains a blank, stays one.
    request.CharsetText = "-input-charset utf-8";
    EXPECT_EQ(BuildIsoJob(request).Job.Arguments,
              IsoArguments({"-J"}, {"-input-charset", "utf-8"}, "-o /etc/passwd", "/tmp/out.iso",
                           "/home/user/data"));
}

// ---------------------------------------------------------------------------------------------
// Video DVD

TEST(VideoDvdJob, FixedArgumentsAndTitle)
{
    const BuildOutcome outcome = BuildVideoDvdJob("/media/dvd", "/tmp/film.iso");
    ASSERT_EQ(outcome.Message, "");
    // The title tells the two jobs apart; the program is the same for both.
    EXPECT_EQ(outcome.Job.WindowTitle, "Build VIDEO-DVD");
    EXPECT_EQ(outcome.Job.Program, "mkisofs");
    EXPECT_EQ(outcome.Job.Arguments, VideoDvdArguments("/media/dvd", "/tmp/film.iso"));
}

TEST(VideoDvdJob, FailedCheckLeavesNoJob)
{
    // With both paths empty the folder check answers; the ISO counterpart below fails at the
    // output check instead.
    const BuildOutcome outcome = BuildVideoDvdJob("", "");
    EXPECT_EQ(outcome.Message, "Choose a folder");
    EXPECT_TRUE(outcome.Job.Arguments.empty());
    EXPECT_EQ(outcome.Job.Program, "");
}

TEST(IsoJob, FailedCheckLeavesNoJob)
{
    ImageRequest request = PlainRequest();
    request.OutputFile = "";
    // Options and extra text are filled in so that there would be arguments to find if a failed
    // check returned a partly built job.
    request.LongJoliet = request.IsoLevel4 = request.UdfFormat = true;
    request.CharsetText = "-input-charset utf-8";
    const BuildOutcome outcome = BuildIsoJob(request);
    EXPECT_EQ(outcome.Message, "Choose an ISO-FILE");
    EXPECT_TRUE(outcome.Job.Arguments.empty());
    EXPECT_EQ(outcome.Job.Program, "");
}

} // namespace
