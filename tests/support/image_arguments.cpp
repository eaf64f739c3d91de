// SPDX-License-Identifier: GPL-2.0-or-later
#include "image_arguments.h"

namespace {

// The folder, output file and label of most cases, with the ticks of the request given.
ImageRequest Usual(ImageRequest ticks)
{
    // The request came by value, so these lines fill in a copy; whatever the caller had set in the
    // three fields is overwritten.
    ticks.SourceFolder = "/home/user/data";
    ticks.OutputFile = "/tmp/out.iso";
    ticks.VolumeLabel = "DISC";
    return ticks;
}

// The ticked options, then the fixed options and the label, output and folder of Usual.
Args WithTail(const Args &ticked)
{
    // The three values must stay equal to those in Usual, or the rows that pair the two would
    // expect a label, file or folder that their request does not hold. Given {"-J"}, the result is
    // -J -T -D -rational-rock -V DISC -o /tmp/out.iso /home/user/data.
    return IsoArguments(ticked, {}, "DISC", "/tmp/out.iso", "/home/user/data");
}

} // namespace

// The first eight rows are the eight combinations of the three ticks: -joliet-long takes the place
// of -J, and the level and UDF options follow in that order. The later rows cover extra options
// split at blanks and tabs, fields with quotes, and missing input. A row sets either Arguments or
// Message; with both fields empty, the message about the folder comes first.
const std::vector<IsoCase> &IsoCases()
{
    // Built at the first call and kept until the process ends, so references to the rows stay
    // valid.
    static const std::vector<IsoCase> cases = {
        {.Name = "None", .Request = Usual({}), .Arguments = WithTail({"-J"})},
        {.Name = "LongJoliet",
         .Request = Usual({.LongJoliet = true}),
         .Arguments = WithTail({"-joliet-long"})},
        {.Name = "IsoLevel4",
         .Request = Usual({.IsoLevel4 = true}),
         .Arguments = WithTail({"-J", "-iso-level", "4"})},
        {.Name = "Udf",
         .Request = Usual({.UdfFormat = true}),
         .Arguments = WithTail({"-J", "-udf"})},
        {.Name = "LongJolietAndIsoLevel4",
         .Request = Usual({.LongJoliet = true, .IsoLevel4 = true}),
         .Arguments = WithTail({"-joliet-long", "-iso-level", "4"})},
        {.Name = "LongJolietAndUdf",
         .Request = Usual({.LongJoliet = true, .UdfFormat = true}),
         .Arguments = WithTail({"-joliet-long", "-udf"})},
        {.Name = "IsoLevel4AndUdf",
         .Request = Usual({.IsoLevel4 = true, .UdfFormat = true}),
         .Arguments = WithTail({"-J", "-iso-level", "4", "-udf"})},
        {.Name = "All",
         .Request = Usual({.LongJoliet = true, .IsoLevel4 = true, .UdfFormat = true}),
         .Arguments = WithTail({"-joliet-long", "-iso-level", "4", "-udf"})},
        {.Name = "AllAndTwoWordsOfExtraOptions",
         .Request = {.SourceFolder = "/src",
                     .OutputFile = "/o/x.iso",
                     .VolumeLabel = "ISO-LABEL",
                     .CharsetText = "  -input-charset\t iso8859-1 ",
                     .LongJoliet = true,
                     .IsoLevel4 = true,
                     .UdfFormat = true},
         .Arguments =
             IsoArguments({"-joliet-long", "-iso-level", "4", "-udf"},
                          {"-input-charset", "iso8859-1"}, "ISO-LABEL", "/o/x.iso", "/src")},
        {.Name = "FieldsWithBlanksAndQuotes",
         .Request = {.SourceFolder = "/my \"src\" $HOME",
                     .OutputFile = "/o/it's a \\ file",
                     .LongJoliet = true},
         .Arguments =
             IsoArguments({"-joliet-long"}, {}, "", "/o/it's a \\ file", "/my \"src\" $HOME")},
        {.Name = "FolderOfOneBlank",
         .Request = {.SourceFolder = " ", .OutputFile = "x", .VolumeLabel = "L"},
         .Arguments = IsoArguments({"-J"}, {}, "L", "x", " ")},
        {.Name = "BothEmpty",
         .Request = {.VolumeLabel = "L", .LongJoliet = true},
         .Message = "Choose a folder"},
        {.Name = "OutputEmpty",
         .Request = {.SourceFolder = "/src", .VolumeLabel = "L", .LongJoliet = true},
         .Message = "Choose an ISO-FILE"},
    };
    return cases;
}

void PrintTo(const IsoCase &c, std::ostream *out)
{
    *out << c.Name;
}

Args IsoArguments(const Args &ticked, const Args &extra, const std::string &label,
                  const std::string &outputFile, const std::string &sourceFolder)
{
    Args arguments = ticked;
    arguments.insert(arguments.end(), kFixedOptions.begin(), kFixedOptions.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Each value is an argument of its own, so blanks and quotes in it need no escaping. An empty
    // label still takes its place after -V; left out, "-o" would be read as the label.
    arguments.insert(arguments.end(), {"-V", label, "-o", outputFile, sourceFolder});
    return arguments;
}

// Neither the fixed options nor a label are part of this command, so it does not go through
// IsoArguments.
Args VideoDvdArguments(const std::string &sourceFolder, const std::string &outputFile)
{
    return {"-dvd-video", "-udf", "-o", outputFile, sourceFolder};
}

Args TerminalArguments(const std::string &title)
{
    // The program name comes last because what follows -e is the command to run: the builder's
    // arguments must be appended straight after it.
    return {"-T", title, "-hold", "-e", "mkisofs"};
}
