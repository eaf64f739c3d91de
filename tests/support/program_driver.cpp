// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Drives a program from outside, as a user at the screen would, and reads back what it shows and
// prints. StartedProgram runs a copy of the executable in its own temporary folder through
// Process, with the output going to files there, and finds the program's windows through the one
// connection that XServer::Get holds. Window ids travel as decimal strings, from XServer to the
// xdotool helpers and back. Start must come before Windows and WaitForWindow, which use the
// process without checking that there is one.
extern char **environ;

using namespace std::chrono_literals;

namespace {

// The pointers lead into the caller's strings, so words must stay alive and unchanged while the
// result is in use. The null pointer at the end is how the exec and spawn calls find the end of
// the list.
std::vector<char *> ArgumentVector(const std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string Title(Display *display, Window window)
{
    char *name = nullptr;
    if (::XFetchName(display, window, &name) == 0 || name == nullptr)
        return {};
    std::string title = name;
    ::XFree(name);
    return title;
}

// The process that shows the window, as the window tells it (_NET_WM_PID); 0 if untold.
pid_t ProcessOfWindow(Display *display, Window window)
{
    const Atom property = ::XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    // Xlib hands back items of format 32 as unsigned long, even where that has 64 bits, hence the
    // cast below. A window without the property, or with one of another type, yields no items and
    // so leaves pid at 0.
    if (::XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &data) == Success &&
        data != nullptr && format == 32 && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
    if (data != nullptr)
        ::XFree(data);
    return pid;
}

// Walks the tree below parent; a null title takes every window, shown or not.
void Collect(Display *display, Window parent, const std::string *title, std::optional<pid_t> owner,
             std::vector<std::string> &found)
{
    Window root = 0, grandParent = 0, *children = nullptr;
    unsigned count = 0;
    if (::XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const Window window = children[i];
        XWindowAttributes attributes;
        if (::XGetWindowAttributes(display, window, &attributes) == 0)
            continue;
        // A search by title wants a window that is on the screen and whose title is equal in full,
        // not just in part.
        const bool matches = title == nullptr || (attributes.map_state == IsViewable &&
                                                  Title(display, window) == *title);
        if (matches && (!owner || ProcessOfWindow(display, window) == *owner))
            found.push_back(std::to_string(window));
        // The walk goes on below a window whether it matched or not: a window manager may put a
        // program's window inside a frame of its own.
        Collect(display, window, title, owner, found);
    }
    if (children != nullptr)
        ::XFree(children);
}

} // namespace

// Both streams are read as they fill, so a tool that writes much to one cannot block on a full
// pipe while the other is waited for. ExitCode keeps its initial value when the tool could not be
// started, ran out of time or was ended by a signal; text read before a timeout is kept.
CommandOutput RunTool(const std::vector<std::string> &words, Clock::duration timeout)
{
    CommandOutput result;
    int out[2], err[2];
    // The tool keeps just the copies that dup2 makes as its standard streams, since those do not
    // inherit the close-on-exec flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char *> argv = ArgumentVector(words);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // With the tool started, this process closes its own writing ends next; while they were open,
    // the reads below would never come to an end of the stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&result.Text, &result.Errors};
    const Clock::time_point deadline = Clock::now() + timeout;
    bool timedOut = false;
    while (spawned == 0 && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than a millisecond left is cut to 0 and counts as the time having passed.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A poll that timed out or was interrupted leads back to the deadline check.
        if (::poll(streams, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Any event is a reason to read, not just POLLIN: a closed pipe may report POLLHUP
            // alone, and the read then returns 0.
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(streams[i].fd);
                // poll skips negative descriptors, and the loop ends once both are -1.
                streams[i].fd = -1;
            }
        }
    }
    for (const pollfd &stream : streams) {
        if (stream.fd >= 0)
            ::close(stream.fd);
    }
    if (spawned != 0)
        return result;
    // The kill has to come before waitpid, which would otherwise wait for a tool that may not end.
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!timedOut && WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}

// A newline at the end adds no empty line, but empty lines between others are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

XServer &XServer::Get()
{
    static XServer server;
    return server;
}

XServer::XServer()
{
    // A window may go between being listed and being asked about; that is no failure.
    ::XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    // A null name takes the display from DISPLAY. If there is no connection, the queries below
    // answer with an empty result or 0.
    m_display = ::XOpenDisplay(nullptr);
}

XServer::~XServer()
{
    if (m_display != nullptr)
        ::XCloseDisplay(m_display);
}

bool XServer::Connected() const
{
    return m_display != nullptr;
}

std::vector<std::string> XServer::Windows(const std::string &title, std::optional<pid_t> owner)
{
    Display *display = m_display;
    std::vector<std::string> found;
    if (display != nullptr)
        Collect(display, DefaultRootWindow(display), &title, owner, found);
    return found;
}

// The null title lets hidden windows count too, so the answer is no only when none that names this
// owner is left.
bool XServer::HasWindowsOf(pid_t owner)
{
    Display *display = m_display;
    std::vector<std::string> found;
    if (display != nullptr)
        Collect(display, DefaultRootWindow(display), nullptr, owner, found);
    return !found.empty();
}

pid_t XServer::ProcessOf(const std::string &window)
{
    Display *display = m_display;
    return display == nullptr ? 0
                              : ProcessOfWindow(display, static_cast<Window>(std::stoul(window)));
}

std::string XServer::Geometry(const std::string &window)
{
    Display *display = m_display;
    const Window id = static_cast<Window>(std::stoul(window));
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent window, so the window's own corner is
    // translated to the root's coordinates instead. The result reads like "100,50 640x480".
    if (display == nullptr || ::XGetWindowAttributes(display, id, &attributes) == 0 ||
        !::XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(attributes.width) +
           "x" + std::to_string(attributes.height);
}

Process::Process(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                 const std::string &outputPath, const std::string &errorPath,
                 std::optional<uid_t> user)
{
    std::vector<char *> argv = ArgumentVector(words);
    std::vector<char *> envp = ArgumentVector(environment);
    const int outFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Without both files there is no fork, and m_pid keeps its initial value. The files are opened
    // before the child changes user, so that user needs no right to write to them.
    if (outFd >= 0 && errFd >= 0)
        m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        // The user changes last: once it has, the process may no longer drop its groups or set its
        // group. Status 126 tells a refused user from a failed exec, which gives 127.
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
            ::_exit(126);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
}

Process::~Process()
{
    // A child that ExitStatus has reaped is left alone, because its id may belong to another
    // process by now.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::optional<int> Process::ExitStatus()
{
    int status = 0;
    // waitpid can report the end of a child just once, so the answer is kept for later calls. Exit
    // status 3 gives 3, an end by SIGKILL gives -9, and a child still running leaves m_status
    // empty.
    if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return m_status;
}

std::optional<int> Process::WaitForExit(Clock::duration timeout)
{
    WaitUntil([this] { return ExitStatus().has_value(); }, timeout);
    return ExitStatus();
}

std::vector<std::string> ProgramEnvironment(const TempDir &dir, bool otherUser)
{
    // The project's suppressions, copied beside the program so that another user reads them too.
    const std::string suppressions = dir / "lsan.supp";
    WriteFile(suppressions, ReadFile(QUILLPRESS_LSAN_SUPPRESSIONS));
    ::chmod(suppressions.c_str(), 0644);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        // LSAN_OPTIONS is dropped so that the entry added below is the sole one. Another user also
        // loses this user's runtime folder and home, and gets the temporary folder as HOME.
        if (name != "LSAN_OPTIONS" && (!otherUser || (name != "XDG_RUNTIME_DIR" && name != "HOME")))
            environment.push_back(variable);
    }
    environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0");
    if (otherUser)
        environment.push_back("HOME=" + dir.Path());
    return environment;
}

// m_copy is made from m_dir, so the class must declare m_dir first: members are initialized in the
// order of their declaration.
StartedProgram::StartedProgram(const std::string &executable, const std::string &copyName)
    : m_copy(m_dir / copyName)
{
    std::filesystem::copy_file(executable, m_copy);
}

StartedProgram::~StartedProgram()
{
    // The next test's program starts once the server has finished with this one.
    const pid_t pid = m_process ? m_process->Pid() : 0;
    // This ends the program through Process's destructor, which is why its id was saved
    // beforehand.
    m_process.reset();
    if (pid > 0)
        WaitUntil([pid] { return !XServer::Get().HasWindowsOf(pid); }, 5s);
}

std::string StartedProgram::Output() const
{
    return ReadFile(m_dir / "stdout.txt");
}

std::string StartedProgram::Errors() const
{
    return ReadFile(m_dir / "stderr.txt");
}

std::vector<std::string> StartedProgram::Windows(const std::string &title)
{
    return XServer::Get().Windows(title, m_process->Pid());
}

std::string StartedProgram::WaitForWindow(const std::string &title)
{
    std::vector<std::string> found;
    // The wait also stops when the program ends, so a crash at startup does not cost the full 20
    // seconds; the result is then empty.
    WaitUntil([&] { return !(found = Windows(title)).empty() || m_process->ExitStatus(); }, 20s);
    return found.empty() ? std::string() : found.front();
}

void StartedProgram::Start(std::optional<uid_t> user)
{
    if (user) {
        // The other user must reach the copy and the files beside it.
        ::chmod(m_dir.Path().c_str(), 0711);
        ::chmod(m_copy.c_str(), 0755);
    }
    m_process.emplace(std::vector<std::string>{m_copy}, ProgramEnvironment(m_dir, user.has_value()),
                      m_dir / "stdout.txt", m_dir / "stderr.txt", user);
    ASSERT_TRUE(m_process->Started());
}

void Xdotool(std::vector<std::string> words)
{
    words.insert(words.begin(), "xdotool");
    const CommandOutput result = RunTool(words);
    // ASSERT_EQ returns from this function alone; the caller goes on with its next step after a
    // failure.
    ASSERT_EQ(result.ExitCode, 0) << testing::PrintToString(words) << ": " << result.Errors;
}

void PressKeys(const std::string &window, const std::vector<std::string> &keys)
{
    // Keys go to the window that has the focus, so --sync waits for the focus to arrive before any
    // are sent.
    Xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> words = {"key", "--clearmodifiers"};
    words.insert(words.end(), keys.begin(), keys.end());
    Xdotool(words);
}

void ClickAt(const std::string &window, int x, int y)
{
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Reads the field by way of the clipboard, with a marker typed at its end. If the field holds
// "abc" at the third reading, "#3" is typed, "abc#3" is copied and "abc" is returned. The number
// changes with each reading, so what an earlier one left in the clipboard is not taken for this
// one's text.
std::optional<std::string> ReadLineEdit(const std::string &window, int x, int y)
{
    static int readings = 0;
    const std::string marker = "#" + std::to_string(++readings);
    ClickAt(window, x, y);
    PressKeys(window, {"End"});
    Xdotool({"type", "--clearmodifiers", marker});
    PressKeys(window, {"ctrl+a", "ctrl+c"});
    std::string copied;
    // The program takes the copy shortcut in its own time, so the clipboard is asked again until
    // its text ends with the marker.
    const bool read = WaitUntil(
        [&] {
            return (copied = RunTool({"xclip", "-o", "-selection", "clipboard"}).Text)
                .ends_with(marker);
        },
        10s);
    // End drops the selection that ctrl+a made; without it the first BackSpace would clear the
    // whole field. One BackSpace per marker character follows, two for "#3". This happens before
    // the result is checked, so a failed reading removes its marker too.
    std::vector<std::string> erase(1 + marker.size(), "BackSpace");
    erase.front() = "End";
    PressKeys(window, erase);
    if (!read)
        return std::nullopt;
    return copied.substr(0, copied.size() - marker.size());
}
