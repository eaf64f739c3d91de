// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper: a tool run with its output and errors captured.
#pragma once

#include "wait_until.h"

#include <string>
#include <vector>

struct CommandOutput
{
    int ExitCode = -1; // -1 when the command did not end normally in time
    std::string Text;
    std::string Errors;
};

// Runs a tool found on the search path with this process's environment and captures what it
// writes; a tool still running after the timeout is killed, with whatever it started. ExitCode
// is 127 when the tool could not be started, and stays -1 when it was killed or ended by a
// signal.
CommandOutput RunTool(const std::vector<std::string> &words,
                      Clock::duration timeout = std::chrono::seconds(20));

// The text cut at its line ends, without them; a last line without an end counts too.
std::vector<std::string> Lines(const std::string &text);
