// SPDX-License-Identifier: GPL-2.0-or-later
// The two build commands: the input checks and the mkisofs argument lists.
#pragma once

#include "terminal_runner.h"

#include <string>
#include <vector>

// The window's values at the press of a build button, taken exactly as they stand. Every field
// has its default written out, so that a request written with designated initialisers may leave
// out any of them without a warning.
struct ImageRequest
{
    std::string SourceFolder = {};
    std::string OutputFile = {};
    std::string VolumeLabel = {};
    std::string CharsetText = {};
    bool LongJoliet = false;
    bool IsoLevel4 = false;
    bool UdfFormat = false;
};

// Message is the text of the first failed input check, empty when both passed; Job is
// meaningful only when Message is empty.
struct BuildOutcome
{
    std::string Message;
    TerminalJob Job;
};

// The "Make ISO" command: a data image with Joliet and Rock Ridge, in the fixed argument order.
BuildOutcome BuildIsoJob(const ImageRequest &request);

// The "Make Video-DVD" command: a DVD-Video image from SourceFolder into OutputFile.
BuildOutcome BuildVideoDvdJob(const std::string &sourceFolder, const std::string &outputFile);

// The extra-options text cut at every run of blanks (spaces and tabs); no empty pieces.
std::vector<std::string> SplitCharsetText(const std::string &text);
