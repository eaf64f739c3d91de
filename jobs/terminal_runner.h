// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program in a held xterm window through /bin/sh and waits for the terminal to end.
#pragma once

#include <string>
#include <vector>

struct TerminalJob
{
    std::string WindowTitle;
    std::string Program;
    std::vector<std::string> Arguments;
};

// The command line `xterm -T title -hold -e program arguments...`, every word quoted with
// QuoteForShell.
std::string TerminalCommandLine(const TerminalJob &job);

// Runs TerminalCommandLine(job) through /bin/sh and returns the shell's status as
// RunShellCommand reports it. Returns only after the terminal has ended. The window ignores the
// status and shows nothing after a build: whatever went wrong, the user has read it in the
// terminal.
int RunInTerminal(const TerminalJob &job);

// Runs the command line with "/bin/sh" "-c" in a child and waits for exactly that child.
// Returns -1 when no child could be made or waiting failed, the exit status (0-255) when the
// shell ended normally (127 also when /bin/sh could not be started), or minus the signal number
// (plus 128 when a core image was written) when a signal ended it.
int RunShellCommand(const std::string &commandLine);

// The text in single quotes, each inner single quote written as '\'' so that the shell hands
// it on as exactly one argument with its bytes unchanged.
std::string QuoteForShell(const std::string &text);

// Decodes a status reported by waitpid as RunShellCommand returns it.
int DecodeWaitStatus(int waitStatus);
