// SPDX-License-Identifier: GPL-2.0-or-later
#include "image_commands.h"

namespace {

// Turns the window's values into a job: a window title, a program and its list of arguments. Both
// builders run CheckInput first and return with only Message set when it fails. Each argument is a
// separate string, so a path with blanks stays whole; only the charset text is cut into pieces.
const char *const kBuilder = "mkisofs";

// The two input checks, in their order: the first that fails decides.
std::string CheckInput(const std::string &sourceFolder, const std::string &outputFile)
{
    if (sourceFolder.empty())
        return "Choose a folder";
    if (outputFile.empty())
        return "Choose an ISO-FILE";
    return {};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

BuildOutcome BuildIsoJob(const ImageRequest &request)
{
    BuildOutcome outcome;
    outcome.Message = CheckInput(request.SourceFolder, request.OutputFile);
    if (!outcome.Message.empty())
        return outcome;

    std::vector<std::string> &args = outcome.Job.Arguments;
    args.push_back(request.LongJoliet ? "-joliet-long" : "-J");
    if (request.IsoLevel4) {
        args.push_back("-iso-level");
        args.push_back("4");
    }
    if (request.UdfFormat)
        args.push_back("-udf");
    args.insert(args.end(), {"-T", "-D", "-rational-rock"});
    // Text of nothing but blanks adds no argument.
    for (std::string &piece : SplitCharsetText(request.CharsetText))
        args.push_back(std::move(piece));
    // The label is passed even when empty, since -V takes the next argument as its value and would
    // otherwise swallow "-o".
    args.insert(args.end(),
                {"-V", request.VolumeLabel, "-o", request.OutputFile, request.SourceFolder});

    outcome.Job.WindowTitle = "Burn ISO";
    outcome.Job.Program = kBuilder;
    return outcome;
}

BuildOutcome BuildVideoDvdJob(const std::string &sourceFolder, const std::string &outputFile)
{
    BuildOutcome outcome;
    outcome.Message = CheckInput(sourceFolder, outputFile);
    if (!outcome.Message.empty())
        return outcome;

    outcome.Job.WindowTitle = "Build VIDEO-DVD";
    outcome.Job.Program = kBuilder;
    outcome.Job.Arguments = {"-dvd-video", "-udf", "-o", outputFile, sourceFolder};
    return outcome;
}

std::vector<std::string> SplitCharsetText(const std::string &text)
{
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // Blanks at the end of the text leave start at its end, and this test keeps them from
        // adding an empty piece: " -a  b " gives "-a" and "b". Quotes are ordinary characters
        // here.
        if (i > start)
            pieces.emplace_back(text, start, i - start);
    }
    return pieces;
}
