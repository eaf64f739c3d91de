// SPDX-License-Identifier: GPL-2.0-or-later
// A whole image build: the program started from a copy in a temporary folder and driven from
// outside through the X server, the real xterm and the real mkisofs, the image read back with
// isoinfo.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls done() until it holds or the timeout has passed; its last answer.
template <typename Condition> bool WaitUntil(Condition done, Clock::duration timeout = 15s)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::vector<char *> ArgumentVector(const std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

struct CommandOutput
{
    int Status = -1; // the exit status, -1 when the command did not end normally in time
    std::string Text; // its standard output
};

// Runs a tool found on the search path with its standard output captured and its errors
// dropped; a tool still running after the timeout is killed.
CommandOutput RunTool(const std::vector<std::string> &words, Clock::duration timeout = 20s)
{
    CommandOutput result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv = ArgumentVector(words);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return result;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable = {out[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        result.Text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(out[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!timedOut && WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The name, state and parent of a process as /proc tells them; nothing once it is gone.
struct ProcessInfo
{
    std::string Name;
    char State = '?';
    pid_t Parent = 0;
};

std::optional<ProcessInfo> InfoOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so it ends at the
    // last ")".
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessInfo info;
    info.Name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    rest >> info.State >> info.Parent;
    return info;
}

// The children of parent with the given name that have not ended yet.
int LiveChildrenNamed(pid_t parent, const std::string &name)
{
    int count = 0;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return -1;
    while (const dirent *entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        const std::optional<ProcessInfo> info = InfoOf(pid);
        if (info && info->Parent == parent && info->Name == name && info->State != 'Z')
            ++count;
    }
    ::closedir(proc);
    return count;
}

// The program started with fork and exec from the given path, its standard output and errors
// written into files; killed and reaped when the object goes if it still runs.
class Process
{
public:
    Process(const std::string &path, const std::vector<std::string> &environment,
            const std::string &outputPath, const std::string &errorPath)
    {
        const std::vector<std::string> words = {path};
        std::vector<char *> argv = ArgumentVector(words);
        std::vector<char *> envp = ArgumentVector(environment);
        const int outFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd >= 0 && errFd >= 0)
            m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(errFd, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (outFd >= 0)
            ::close(outFd);
        if (errFd >= 0)
            ::close(errFd);
    }
    ~Process()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The exit status once the process has ended (minus the signal number when a signal ended
    // it), or nothing while it runs.
    std::optional<int> Status()
    {
        int status = 0;
        if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return m_status;
    }

    std::optional<int> WaitForExit(Clock::duration timeout = 15s)
    {
        WaitUntil([this] { return Status().has_value(); }, timeout);
        return Status();
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// This process's environment, with LeakSanitizer told to pass over what the D-Bus library keeps
// until the end (Qt's platform integration opens it; it is none of ours).
std::vector<std::string> ProgramEnvironment(const TempDir &dir)
{
    const std::string suppressions = dir / "leaks.supp";
    WriteFile(suppressions, "leak:libdbus-1.so\n");
    std::vector<std::string> environment;
    std::string leakOptions = "suppressions=" + suppressions + ":print_suppressions=0";
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.starts_with("LSAN_OPTIONS="))
            leakOptions = variable.substr(13) + ":" + leakOptions;
        else
            environment.push_back(variable);
    }
    environment.push_back("LSAN_OPTIONS=" + leakOptions);
    return environment;
}

// The shown windows titled exactly so (xdotool matches names regardless of case), of the given
// process or of any. The titles used here hold nothing special to a regular expression.
std::vector<std::string> Windows(const std::string &title, std::optional<pid_t> owner = std::nullopt)
{
    std::vector<std::string> words = {"xdotool", "search", "--all", "--onlyvisible"};
    if (owner)
        words.insert(words.end(), {"--pid", std::to_string(*owner)});
    words.insert(words.end(), {"--name", "^" + title + "$"});
    std::vector<std::string> windows;
    for (const std::string &window : Lines(RunTool(words).Text)) {
        if (RunTool({"xdotool", "getwindowname", window}).Text == title + "\n")
            windows.push_back(window);
    }
    return windows;
}

std::string WaitForWindow(const std::string &title, pid_t owner, Clock::duration timeout = 20s)
{
    std::vector<std::string> found;
    WaitUntil([&] { return !(found = Windows(title, owner)).empty(); }, timeout);
    return found.empty() ? std::string() : found.front();
}

// The process that shows the window, as the window tells it.
pid_t WindowProcess(const std::string &window)
{
    return static_cast<pid_t>(std::atoi(RunTool({"xdotool", "getwindowpid", window}).Text.c_str()));
}

// The shown terminals titled "Burn ISO" that the program started: its shell's children.
std::vector<std::string> TerminalsOf(pid_t program)
{
    std::vector<std::string> terminals;
    for (const std::string &window : Windows("Burn ISO")) {
        const std::optional<ProcessInfo> terminal = InfoOf(WindowProcess(window));
        const std::optional<ProcessInfo> shell = terminal ? InfoOf(terminal->Parent) : std::nullopt;
        if (shell && shell->Parent == program)
            terminals.push_back(window);
    }
    return terminals;
}

void Xdotool(std::vector<std::string> words)
{
    words.insert(words.begin(), "xdotool");
    const CommandOutput result = RunTool(words);
    ASSERT_EQ(result.Status, 0) << "failed: " << testing::PrintToString(words);
}

// Clicks at a point given relative to the window's client area.
void ClickAt(const std::string &window, int x, int y)
{
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Clicks into a line edit, selects what it holds, and types text in its place.
void TypeInto(const std::string &window, int x, int y, const std::string &text)
{
    Xdotool({"windowfocus", "--sync", window});
    ClickAt(window, x, y);
    Xdotool({"key", "--clearmodifiers", "ctrl+a"});
    Xdotool({"type", "--clearmodifiers", "--delay", "10", text});
}

// The text of the line edit under the point, read through the clipboard: a marker is typed at
// its end, all of it is copied, and the marker is taken away again; it tells a fresh copy from
// an old clipboard.
std::optional<std::string> ReadLineEdit(const std::string &window, int x, int y)
{
    const std::string marker = "#end";
    RunTool({"xdotool", "windowfocus", "--sync", window});
    ClickAt(window, x, y);
    RunTool({"xdotool", "key", "--clearmodifiers", "End"});
    RunTool({"xdotool", "type", "--clearmodifiers", marker});
    RunTool({"xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    std::string copied;
    const bool read = WaitUntil(
        [&] {
            copied = RunTool({"xclip", "-o", "-selection", "clipboard"}).Text;
            return copied.ends_with(marker);
        },
        10s);
    RunTool({"xdotool", "key", "--clearmodifiers", "End"});
    for (std::size_t i = 0; i < marker.size(); ++i)
        RunTool({"xdotool", "key", "--clearmodifiers", "BackSpace"});
    if (!read)
        return std::nullopt;
    return copied.substr(0, copied.size() - marker.size());
}

// Bytes that do not repeat and compress poorly, the same on every run.
std::string MadeUpBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Points in the window's client area: inside the fields, on an item, at a button's centre.
const int kFolderX = 76, kFolderY = 18;
const int kOutputX = 76, kOutputY = 66;
const int kLabelX = 78, kLabelY = 96;
const int kUdfItemX = 40, kUdfItemY = 152 + 84 + 16;
const int kMakeIsoX = 261, kMakeIsoY = 180;
const int kAboutX = 381, kAboutY = 180;

TEST(EndToEndTest, MakeIsoBuildsTheImageInAHeldTerminalAndTheWindowWaitsForIt)
{
    TempDir dir;
    const std::string source = dir / "source";
    const std::string image = dir / "image.iso";
    // Longer than the 64 characters of plain Joliet: kept whole only with the long names.
    const std::string longName = "a file name longer than plain Joliet allows, kept whole by the long names.txt";
    const std::string big = MadeUpBytes(1536 * 1024);
    MakeDir(source);
    MakeDir(source + "/docs");
    WriteFile(source + "/docs/notes.txt", "notes\n");
    WriteFile(source + "/" + longName, "long\n");
    WriteFile(source + "/big.bin", big);

    const std::string copy = dir / "qp-e2e.bin";
    std::filesystem::copy_file(QUILLPRESS_EXECUTABLE, copy);
    Process program(copy, ProgramEnvironment(dir), dir / "stdout.txt", dir / "stderr.txt");
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();

    const std::string window = WaitForWindow("Quillpress", pid);
    ASSERT_FALSE(window.empty()) << "no window titled Quillpress\n" << ReadFile(dir / "stderr.txt");
    TypeInto(window, kFolderX, kFolderY, source);
    TypeInto(window, kOutputX, kOutputY, image);
    TypeInto(window, kLabelX, kLabelY, "QP_E2E_LABEL");
    ClickAt(window, kUdfItemX, kUdfItemY);
    ClickAt(window, kMakeIsoX, kMakeIsoY);

    // The terminal is the program's grandchild, through the shell.
    std::vector<std::string> terminals;
    ASSERT_TRUE(WaitUntil([&] { return !(terminals = TerminalsOf(pid)).empty(); }, 20s))
        << "no terminal titled Burn ISO started by the program";
    ASSERT_EQ(terminals.size(), 1u);
    const pid_t terminalPid = WindowProcess(terminals.front());
    const std::optional<ProcessInfo> terminalInfo = InfoOf(terminalPid);
    ASSERT_TRUE(terminalInfo.has_value());
    EXPECT_EQ(terminalInfo->Name, "xterm");
    EXPECT_EQ(InfoOf(terminalInfo->Parent).value_or(ProcessInfo{}).Name, "sh");

    // mkisofs has made the image once the file is there and mkisofs is gone; the terminal holds.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(image) && LiveChildrenNamed(terminalPid, "mkisofs") == 0; },
        60s))
        << "mkisofs did not finish";
    EXPECT_EQ(TerminalsOf(pid), terminals) << "the terminal did not stay open";

    // While the terminal is open the click handler has not returned: a click on "About" waits
    // in the queue, and nothing else starts.
    ClickAt(window, kAboutX, kAboutY);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(Windows("qp-e2e", pid).empty()) << "the window answered while the terminal was open";
    EXPECT_FALSE(program.Status().has_value());
    EXPECT_EQ(TerminalsOf(pid).size(), 1u);

    // The terminal ends on SIGTERM; then the handler returns and the waiting click is handled.
    ASSERT_EQ(::kill(terminalPid, SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return TerminalsOf(pid).empty(); })) << "the terminal stayed";
    const std::string about = WaitForWindow("qp-e2e", pid);
    ASSERT_FALSE(about.empty()) << "the waiting click on About was not handled";
    Xdotool({"windowfocus", "--sync", about});
    Xdotool({"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return Windows("qp-e2e", pid).empty(); }));
    EXPECT_EQ(ReadLineEdit(window, kLabelX, kLabelY), std::optional<std::string>("QP_E2E_LABEL"));

    const std::string description = RunTool({"isoinfo", "-d", "-i", image}).Text;
    EXPECT_NE(description.find("Volume id: QP_E2E_LABEL\n"), std::string::npos) << description;
    EXPECT_NE(description.find("Joliet with UCS level"), std::string::npos) << description;
    EXPECT_NE(description.find("Rock Ridge signatures version"), std::string::npos) << description;
    const std::string bytes = ReadFile(image);
    EXPECT_TRUE(bytes.find("NSR02") != std::string::npos || bytes.find("NSR03") != std::string::npos)
        << "no UDF descriptor in the image";

    const std::vector<std::string> names = Lines(RunTool({"isoinfo", "-J", "-f", "-i", image}).Text);
    for (const std::string &name : std::vector<std::string>{"/big.bin", "/docs/notes.txt", "/" + longName})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " missing from " << testing::PrintToString(names);
    EXPECT_TRUE(RunTool({"isoinfo", "-J", "-x", "/big.bin", "-i", image}).Text == big)
        << "big.bin differs in the image";

    Xdotool({"windowfocus", "--sync", window});
    Xdotool({"key", "--clearmodifiers", "alt+c"});
    EXPECT_EQ(program.WaitForExit(), std::optional<int>(0)) << ReadFile(dir / "stderr.txt");
    EXPECT_EQ(ReadFile(dir / "stdout.txt"), "");
}

} // namespace
