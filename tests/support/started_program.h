// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers: the program started as a process of its own, from a copy in a temporary folder,
// optionally as another user, its output and errors kept in files.
#pragma once

#include "child_process.h"
#include "temp_dir.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program started in a ChildProcess (the first word looked up on the search path), its
// standard output and errors written into files, optionally under another user; killed with its
// process group and reaped when the object goes if it still runs. Its environment carries an
// entry of its own, which whatever it starts inherits: a process that carries it and is still
// there a few seconds after the program went (a session bus it launched, which leaves the
// group) is a test failure, and is killed.
class Process
{
public:
    // Started() tells whether the output files could be opened and the fork succeeded; a program
    // that cannot be run, or a user that cannot be taken, ends it at once with status 127 or 126.
    Process(const std::vector<std::string> &words, const std::vector<std::string> &environment,
            const std::string &outputPath, const std::string &errorPath,
            std::optional<uid_t> user = std::nullopt);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool Started() const { return m_child && m_child->Started(); }
    pid_t Pid() const { return m_child ? m_child->Pid() : -1; }
    // The environment the process was given: the one asked for, its own entry last.
    std::vector<std::string> Environment() const { return m_environment; }

    // As ChildProcess tells them; nothing when the process was never started.
    std::optional<int> ExitStatus() { return m_child ? m_child->ExitStatus() : std::nullopt; }
    std::optional<int> WaitForExit(Clock::duration timeout = std::chrono::seconds(15))
    {
        return m_child ? m_child->WaitForExit(timeout) : std::nullopt;
    }

private:
    std::string m_program;
    std::string m_mark;
    std::vector<std::string> m_environment;
    std::optional<ChildProcess> m_child;
};

// The environment for the program: this one's, with LeakSanitizer given the project's
// suppressions (tests/lsan.supp, copied into dir) for what the system's libraries keep until the
// end, and for another user without the folders that belong to this one: HOME is dir, the
// runtime folder one in dir that the user owns, and so is a copy of this process's X authority
// file (the one xvfb-run makes is readable by its maker alone). Aborts the test run when a file
// cannot be copied.
std::vector<std::string> ProgramEnvironment(const TempDir &dir,
                                            std::optional<uid_t> otherUser = std::nullopt);

// The program copied under a name of the test's choice into a fresh temporary folder, and
// started from there with ProgramEnvironment, its output and errors kept in stdout.txt and
// stderr.txt beside it. When the object goes the program is killed with its process group (the
// shell and the terminal it started) if it still runs, and its end waited for until the X server
// has no window of it left (five seconds at the most), so that the next program starts on a quiet
// server.
class StartedProgram
{
public:
    // Copies the executable to Dir() / copyName; throws std::filesystem::filesystem_error when
    // it cannot.
    StartedProgram(const std::string &executable, const std::string &copyName);
    ~StartedProgram();
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    // The temporary folder that holds the copy; removed with all it holds when the object goes.
    const TempDir &Dir() const { return m_dir; }

    // Starts the copy, under another user if given (the folder and the copy are then opened to
    // every user); a failed fork is a fatal test failure.
    void Start(std::optional<uid_t> user = std::nullopt);
    // Starts the copy with the environment given, in place of ProgramEnvironment's.
    void StartWith(const std::vector<std::string> &environment);

    // The process last started; Start must have been called.
    Process &Running() { return *m_process; }
    // What the program has written to its standard output and errors so far.
    std::string Output() const;
    std::string Errors() const;

    // The program's shown windows titled exactly so.
    std::vector<std::string> Windows(const std::string &title);

    // The first such window once there is one; empty after 20 seconds or once the program has
    // ended.
    std::string WaitForWindow(const std::string &title);

private:
    TempDir m_dir;
    std::string m_copy;
    std::optional<Process> m_process;
};
