// SPDX-License-Identifier: GPL-2.0-or-later
#include "terminal_runner.h"

#include "retry_on_interrupt.h"

#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string TerminalCommandLine(const TerminalJob &job)
{
    std::vector<std::string> words = {"xterm", "-T", job.WindowTitle, "-hold", "-e", job.Program};
    words.insert(words.end(), job.Arguments.begin(), job.Arguments.end());

    std::string commandLine;
    for (const std::string &word : words) {
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += QuoteForShell(word);
    }
    return commandLine;
}

int RunInTerminal(const TerminalJob &job)
{
    return RunShellCommand(TerminalCommandLine(job));
}

int RunShellCommand(const std::string &commandLine)
{
    // Everything the child needs is made before fork: the program may hold other threads, so
    // the child may only make async-signal-safe calls until its image is replaced.
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char *const argv[] = {shell, dashC, const_cast<char *>(commandLine.c_str()), nullptr};
    char *const *envp = environ;

    const pid_t child = ::fork();
    if (child == 0) {
        // Between fork and exec: no allocation, no locks, no exit handlers or buffer flushing.
        ::execve(shell, argv, envp);
        ::_exit(127);
    }
    if (child < 0)
        return -1;

    int status = 0;
    if (RetryOnInterrupt([&] { return ::waitpid(child, &status, 0); }) < 0)
        return -1;
    return DecodeWaitStatus(status);
}

std::string QuoteForShell(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

int DecodeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return WCOREDUMP(waitStatus) ? -(signal + 128) : -signal;
    }
    return -1;
}
