// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers that start a program as a process of its own and drive and read it from outside
// through the X server named by DISPLAY: tools run with their output captured, one lasting Xlib
// connection to look at the windows, keys, clicks and a line edit's text through xdotool and
// xclip.
#pragma once

#include "temp_dir.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

using Clock = std::chrono::steady_clock;

// Polls done() every 50 ms until it holds or the timeout has passed; returns its last answer, so
// false means it still did not hold at the end.
template <typename Condition>
bool WaitUntil(Condition done, Clock::duration timeout = std::chrono::seconds(15))
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The text cut at its line ends, without them; a last line without an end counts too.
std::vector<std::string> Lines(const std::string &text);

struct CommandOutput
{
    int ExitCode = -1; // -1 when the command did not end normally in time
    std::string Text;
    std::string Errors;
};

// Runs a tool found on the search path with this process's environment and captures what it
// writes; a tool still running after the timeout is killed. ExitCode stays -1 when the tool
// could not be started, was killed, or ended by a signal.
CommandOutput RunTool(const std::vector<std::string> &words,
                      Clock::duration timeout = std::chrono::seconds(20));

struct _XDisplay; // Xlib's Display

// One connection to the X server in DISPLAY for the whole test run, through which every look
// at the windows is taken, rather than a tool started for each look. The server must not reset
// when its last client leaves (Xvfb -noreset, as scripts/test starts it): a reset refuses the
// connections that arrive meanwhile. Windows are named by their decimal ids,
// as xdotool takes them. X errors (a window gone between being listed and being asked about)
// are passed over.
class XServer
{
public:
    // The one connection, opened on first use; see Connected.
    static XServer &Get();

    // Whether the connection could be opened; when not, every look finds nothing.
    bool Connected() const;

    // The shown windows titled exactly so, of the given process or of any; empty when there are
    // none.
    std::vector<std::string> Windows(const std::string &title,
                                     std::optional<pid_t> owner = std::nullopt);

    // Whether any window, shown or not, belongs to the process: once none does, the server has
    // finished with it.
    bool HasWindowsOf(pid_t owner);

    // The process that shows the window, as the window tells it (_NET_WM_PID); 0 if untold or
    // the window is gone.
    pid_t ProcessOf(const std::string &window);

    // Where the window stands on the screen and the size of its client area: "X,Y WxH"; empty
    // when the window is gone.
    std::string Geometry(const std::string &window);

private:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    _XDisplay *m_display = nullptr;
};

// A program started with fork and exec (the first word looked up on the search path), its
// standard output and errors written into files, optionally under another user (its group the
// same number, no supplementary groups); killed and reaped when the object goes if it still runs.
class Process
{
public:
    // Started() tells whether the fork succeeded; a program that cannot be run, or a user that
    // cannot be taken, ends it at once with status 127 or 126.
    Process(const std::vector<std::string> &words, const std::vector<std::string> &environment,
            const std::string &outputPath, const std::string &errorPath,
            std::optional<uid_t> user = std::nullopt);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Whether there is a process: the output files could be opened and the fork succeeded.
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The exit status once the process has ended (minus the signal number when a signal ended
    // it), or nothing while it runs or when it was never started.
    std::optional<int> ExitStatus();

    // ExitStatus() once the process has ended or the timeout has passed, whichever comes first.
    std::optional<int> WaitForExit(Clock::duration timeout = std::chrono::seconds(15));

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The environment for the program: this one's, with LeakSanitizer given the project's
// suppressions (tests/lsan.supp, copied into dir) for what the system's libraries keep until the
// end, and for another user without the folders that belong to this one, HOME being dir. Aborts
// the test run when the file cannot be copied.
std::vector<std::string> ProgramEnvironment(const TempDir &dir, bool otherUser = false);

// The program copied under a name of the test's choice into a fresh temporary folder, and
// started from there with ProgramEnvironment, its output and errors kept in stdout.txt and
// stderr.txt beside it. When the object goes the program is killed if it still runs, and its
// end waited for until the X server has no window of it left (five seconds at the most), so
// that the next program starts on a quiet server.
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

// Runs xdotool with the words; a failure to run or a nonzero exit is a fatal test failure that
// names the words and xdotool's errors.
void Xdotool(std::vector<std::string> words);

// Gives the window the keyboard and sends it keys (xdotool key names, pressed with the
// modifiers held so far released); fails as Xdotool does.
void PressKeys(const std::string &window, const std::vector<std::string> &keys);

// Clicks the first button at a point given relative to the window's client area; fails as
// Xdotool does.
void ClickAt(const std::string &window, int x, int y);

// The text of the line edit under the point, read through the clipboard: a marker is typed at
// its end, all of it is copied, and the marker is taken away again. The marker differs on every
// reading, so a fresh copy is told from an old clipboard, and an empty field reads too. Nothing
// when no copy ending in the marker came within 10 seconds; xdotool failures fail as Xdotool
// does.
std::optional<std::string> ReadLineEdit(const std::string &window, int x, int y);
