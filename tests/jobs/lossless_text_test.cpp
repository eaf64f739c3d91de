// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes as text and back: well-formed UTF-8 as its characters, every other byte as a lone
// surrogate, and the bytes given back exactly.
#include "lossless_text.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace {

struct TextCase
{
    const char *Name;
    std::string Bytes;
    std::u16string Text;
    bool Valid;              // well-formed UTF-8
    std::string Beyond = {}; // bytes that follow in the buffer the view of Bytes is cut from
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.Name;
}

class LosslessTextTest : public ::testing::TestWithParam<TextCase>
{
};

// Whether the conversions of the bytes end, made in a child process: one that reads past the
// view's end takes a sequence longer than what is left and runs on through memory until it
// crashes, and the case then fails with the signal rather than the test program ending.
bool ConversionsEnd(std::string_view bytes)
{
    ChildCall how;
    how.What = "the conversions of a view cut from a longer buffer";
    const ChildReply reply = RunInChild(
        [bytes] {
            const bool valid = IsValidUtf8(bytes);
            return std::to_string(valid) + " " + std::to_string(TextOfBytes(bytes).size());
        },
        how);
    if (!reply.Text)
        ADD_FAILURE() << reply.Failure;
    return reply.Text.has_value();
}

TEST_P(LosslessTextTest, TextOfBytesAndBack)
{
    const TextCase &c = GetParam();
    // Callers hand over views cut from longer buffers: nothing past the view's end may be read.
    const std::string buffer = c.Bytes + c.Beyond;
    const std::string_view bytes(buffer.data(), c.Bytes.size());
    ASSERT_TRUE(ConversionsEnd(bytes)) << "a conversion read past the end of the view";
    EXPECT_EQ(IsValidUtf8(bytes), c.Valid);
    EXPECT_EQ(TextOfBytes(bytes), c.Text);
    EXPECT_EQ(BytesOfText(c.Text), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LosslessTextTest,
    ::testing::Values(
        TextCase{"Empty", "", u"", true}, TextCase{"Ascii", "-V DISC", u"-V DISC", true},
        TextCase{"TwoBytes",
                 "Gr\xc3\xbc\xc3\x9f"
                 "e",
                 u"Grüße", true},
        TextCase{"ThreeBytes", "\xe2\x82\xac", u"€", true},
        TextCase{"FourBytes", "\xf0\x9f\x92\xbf", u"\U0001F4BF", true},
        TextCase{"LowHalfInTheEscapeRange", "\xf0\x90\x82\x80", u"\U00010080", true},
        TextCase{"ZeroByte", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        TextCase{"Latin1", "M\xfcller",
                 u"M\xDCFC"
                 u"ller",
                 false},
        TextCase{"Latin1Charset", "-publisher J\xfcrgen",
                 u"-publisher J\xDCFC"
                 u"rgen",
                 false},
        TextCase{"LoneContinuation", "\x80", u"\xDC80", false},
        TextCase{"Overlong", "\xc0\xaf", u"\xDCC0\xDCAF", false},
        TextCase{"OverlongThreeBytes", "\xe0\x80\xaf", u"\xDCE0\xDC80\xDCAF", false},
        TextCase{"EncodedSurrogate", "\xed\xa0\x80", u"\xDCED\xDCA0\xDC80", false},
        TextCase{"AboveTheLast", "\xf4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", false},
        TextCase{"CutShortAtTheEnd", "a\xe2\x82", u"a\xDCE2\xDC82", false},
        TextCase{"CutShortBeforeAscii", "\xe2\x82z", u"\xDCE2\xDC82z", false},
        TextCase{"EscapeAfterFourBytes", "\xf0\x90\x82\x80\xfc", u"\U00010080\xDCFC", false},
        TextCase{.Name = "LeadByteEndsTheView",
                 .Bytes = "a\xc3",
                 .Text = u"a\xDCC3",
                 .Valid = false,
                 .Beyond = "\xa9"},
        TextCase{.Name = "SequenceCutShortByTheViewsEnd",
                 .Bytes = "\xe2\x82",
                 .Text = u"\xDCE2\xDC82",
                 .Valid = false,
                 .Beyond = "\xac"}),
    [](const auto &info) { return info.param.Name; });

// Surrogates that TextOfBytes never makes alone stand for the replacement character.
TEST(LosslessText, OtherLoneSurrogatesAreReplaced)
{
    EXPECT_EQ(BytesOfText(u"\xD800"), "\xef\xbf\xbd");
    EXPECT_EQ(BytesOfText(u"\xDC7F"), "\xef\xbf\xbd");
    EXPECT_EQ(BytesOfText(u"\xDD00"), "\xef\xbf\xbd");
    // A high surrogate that ends the view stays alone, whatever follows it in the buffer.
    const std::u16string_view cut = std::u16string_view(u"\xD83D\xDCBF").substr(0, 1);
    EXPECT_EQ(BytesOfText(cut), "\xef\xbf\xbd") << "a unit past the end of the view was read";
}

// Every byte string of up to two bytes, and many longer ones, comes back exactly.
TEST(LosslessText, EveryByteStringComesBack)
{
    for (int first = 0; first < 256; ++first) {
        const std::string one(1, char(first));
        ASSERT_EQ(BytesOfText(TextOfBytes(one)), one) << first;
        for (int second = 0; second < 256; ++second) {
            const std::string two = one + char(second);
            ASSERT_EQ(BytesOfText(TextOfBytes(two)), two) << first << " " << second;
        }
    }
    // Bytes from the lead bytes and continuation bytes mostly, where the sequences go wrong.
    const std::string pieces = "\x80\x8f\x90\xa0\xbf\xc0\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff"
                               "a/";
    std::mt19937 random(20);
    for (int round = 0; round < 200000; ++round) {
        std::string bytes(random() % 9, '\0');
        for (char &byte : bytes)
            byte = pieces[random() % pieces.size()];
        ASSERT_EQ(BytesOfText(TextOfBytes(bytes)), bytes);
    }
}

} // namespace
