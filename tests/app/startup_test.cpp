// SPDX-License-Identifier: GPL-2.0-or-later
// The program started as a process of its own from a copy in a temporary folder, driven and
// read from outside through the X server: what its start makes of the charset file beside it.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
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

const uid_t kNobody = 65534;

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

// A program started with fork and exec, its standard output and errors written into files,
// optionally under another user; killed and reaped when the object goes if it still runs.
class Process
{
public:
    Process(const std::vector<std::string> &words, const std::vector<std::string> &environment,
            const std::string &outputPath, const std::string &errorPath,
            std::optional<uid_t> user = std::nullopt)
    {
        std::vector<char *> argv = ArgumentVector(words);
        std::vector<char *> envp = ArgumentVector(environment);
        const int outFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd >= 0 && errFd >= 0)
            m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(errFd, STDERR_FILENO);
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

// The environment for the program: this one's, with LeakSanitizer told to pass over what the
// D-Bus library keeps until the end (Qt's platform integration opens it; it is none of ours),
// and for another user without the folders that belong to this one.
std::vector<std::string> ProgramEnvironment(const TempDir &dir, bool otherUser)
{
    const std::string suppressions = dir / "leaks.supp";
    WriteFile(suppressions, "leak:libdbus-1.so\n");
    ::chmod(suppressions.c_str(), 0644);
    std::vector<std::string> environment;
    std::string leakOptions = "suppressions=" + suppressions + ":print_suppressions=0";
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name == "LSAN_OPTIONS")
            leakOptions = variable.substr(name.size() + 1) + ":" + leakOptions;
        else if (!otherUser || (name != "XDG_RUNTIME_DIR" && name != "HOME"))
            environment.push_back(variable);
    }
    environment.push_back("LSAN_OPTIONS=" + leakOptions);
    if (otherUser)
        environment.push_back("HOME=" + dir.Path());
    return environment;
}

// The program copied under the given name into a fresh temporary folder, and started from there.
class StartedProgram
{
public:
    explicit StartedProgram(const std::string &copyName) : m_copy(m_dir / copyName)
    {
        std::filesystem::copy_file(QUILLPRESS_EXECUTABLE, m_copy);
    }

    const TempDir &Dir() const { return m_dir; }

    void Start(std::optional<uid_t> user = std::nullopt)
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

    Process &Running() { return *m_process; }
    std::string Output() const { return ReadFile(m_dir / "stdout.txt"); }
    std::string Errors() const { return ReadFile(m_dir / "stderr.txt"); }

    // The program's shown windows titled exactly so (xdotool matches names regardless of
    // case). The titles used here hold nothing special to a regular expression.
    std::vector<std::string> Windows(const std::string &title) const
    {
        std::vector<std::string> windows;
        for (const std::string &window :
             Lines(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                            std::to_string(m_process->Pid()), "--name", "^" + title + "$"})
                       .Text)) {
            if (RunTool({"xdotool", "getwindowname", window}).Text == title + "\n")
                windows.push_back(window);
        }
        return windows;
    }

    // The first such window once there is one; empty after the timeout.
    std::string WaitForWindow(const std::string &title, Clock::duration timeout = 20s) const
    {
        std::vector<std::string> found;
        WaitUntil([&] { return !(found = Windows(title)).empty(); }, timeout);
        return found.empty() ? std::string() : found.front();
    }

private:
    TempDir m_dir;
    std::string m_copy;
    std::optional<Process> m_process;
};

// Gives the window the keyboard and sends it keys (xdotool key names).
void PressKeys(const std::string &window, const std::vector<std::string> &keys)
{
    ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", window}).Status, 0);
    std::vector<std::string> words = {"xdotool", "key", "--clearmodifiers"};
    words.insert(words.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunTool(words).Status, 0);
}

// Clicks at a point given relative to the window's client area.
void ClickAt(const std::string &window, int x, int y)
{
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
                   "click", "1"})
                  .Status,
              0);
}

// The text of the line edit under the point, read through the clipboard: a marker is typed at
// its end, all of it is copied, and the marker is taken away again; it tells a fresh copy from
// an old clipboard and works for an empty field too.
std::optional<std::string> ReadLineEdit(const std::string &window, int x, int y)
{
    static int readings = 0;
    const std::string marker = "#" + std::to_string(++readings);
    RunTool({"xdotool", "windowfocus", "--sync", window});
    ClickAt(window, x, y);
    RunTool({"xdotool", "key", "--clearmodifiers", "End"});
    RunTool({"xdotool", "type", "--clearmodifiers", marker});
    RunTool({"xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    std::string copied;
    const bool read = WaitUntil(
        [&] {
            copied = RunTool({"xclip", "-o", "-selection", "clipboard"}).Text;
            return copied.size() >= marker.size() &&
                   copied.compare(copied.size() - marker.size(), marker.size(), marker) == 0;
        },
        10s);
    RunTool({"xdotool", "key", "--clearmodifiers", "End"});
    for (std::size_t i = 0; i < marker.size(); ++i)
        RunTool({"xdotool", "key", "--clearmodifiers", "BackSpace"});
    if (!read)
        return std::nullopt;
    return copied.substr(0, copied.size() - marker.size());
}

// Where the window stands on the screen and how large its client area is, as "X,Y WxH".
std::string Geometry(const std::string &window)
{
    std::string x, y, width, height;
    for (const std::string &line : Lines(RunTool({"xdotool", "getwindowgeometry", "--shell", window}).Text)) {
        const std::string name = line.substr(0, line.find('='));
        const std::string value = line.substr(name.size() + 1);
        if (name == "X")
            x = value;
        else if (name == "Y")
            y = value;
        else if (name == "WIDTH")
            width = value;
        else if (name == "HEIGHT")
            height = value;
    }
    return x + "," + y + " " + width + "x" + height;
}

// The charset field's centre-left point and the "&Close" button's centre in the client area.
const int kCharsetX = 76, kCharsetY = 130;
const int kCloseX = 310, kCloseY = 284;

enum class Closing { AltC, CloseButton };

struct FieldCase
{
    const char *Name;
    std::optional<std::string> CharsetFile; // nothing: no file beside the executable
    std::string ExpectedField;
    Closing HowClosed;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CharsetFieldTest : public testing::TestWithParam<FieldCase>
{
};

TEST_P(CharsetFieldTest, ShowsTheWindowWithTheFirstLineAndEndsWithZeroWhenClosed)
{
    const FieldCase &c = GetParam();
    StartedProgram program("qp-window");
    if (c.CharsetFile)
        WriteFile(program.Dir() / "charset", *c.CharsetFile);
    program.Start();

    const std::string window = program.WaitForWindow("Quillpress");
    ASSERT_FALSE(window.empty()) << "no window titled Quillpress\n" << program.Errors();
    EXPECT_EQ(Geometry(window), "332,178 439x316");

    const std::optional<std::string> field = ReadLineEdit(window, kCharsetX, kCharsetY);
    ASSERT_TRUE(field.has_value()) << "the charset field could not be read";
    EXPECT_EQ(*field, c.ExpectedField);
    ASSERT_FALSE(program.Running().Status().has_value());

    if (c.HowClosed == Closing::AltC)
        PressKeys(window, {"alt+c"});
    else
        ClickAt(window, kCloseX, kCloseY);
    EXPECT_EQ(program.Running().WaitForExit(), std::optional<int>(0)) << program.Errors();
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    StartupTest, CharsetFieldTest,
    testing::Values(
        FieldCase{"FileOfTwoLines", "-input-charset iso8859-1\nsecond line\n", "-input-charset iso8859-1",
                  Closing::AltC},
        FieldCase{"NoFile", std::nullopt, "", Closing::CloseButton}),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.Name); });

enum class Unreadable { Folder, NoPermission };

struct ErrorCase
{
    const char *Name;
    Unreadable Charset;
    const char *Answer; // the key that answers the error box
    int ExpectedStatus;
};

void PrintTo(const ErrorCase &c, std::ostream *out)
{
    *out << c.Name;
}

class UnreadableCharsetTest : public testing::TestWithParam<ErrorCase>
{
};

// Whether the user can open a connection to the X server in DISPLAY.
bool ReachesDisplayAs(uid_t user, const TempDir &dir)
{
    Process probe({"xwininfo", "-root"}, ProgramEnvironment(dir, true), "/dev/null", "/dev/null", user);
    return probe.Started() && probe.WaitForExit() == std::optional<int>(0);
}

TEST_P(UnreadableCharsetTest, ShowsTheErrorBoxInsteadOfTheWindow)
{
    const ErrorCase &c = GetParam();
    StartedProgram program("qp-start.bin");
    const std::string charset = program.Dir() / "charset";
    std::optional<uid_t> user;
    if (c.Charset == Unreadable::Folder) {
        MakeDir(charset);
    } else {
        WriteFile(charset, "-input-charset iso8859-1\n");
        ::chmod(charset.c_str(), 0);
        if (::geteuid() == 0) {
            // Root reads the file whatever its mode; an unprivileged user does not.
            if (!ReachesDisplayAs(kNobody, program.Dir()))
                GTEST_SKIP() << "running as root and uid " << kNobody << " cannot reach the X server";
            user = kNobody;
        }
    }
    program.Start(user);

    // The box is titled with the copy's name without its extension.
    const std::string box = program.WaitForWindow("qp-start");
    ASSERT_FALSE(box.empty()) << "no error box titled qp-start\n" << program.Errors();
    EXPECT_TRUE(program.Windows("Quillpress").empty());
    EXPECT_EQ(program.Output(), "") << "written before the box was answered";

    PressKeys(box, {c.Answer});
    ASSERT_EQ(program.Running().WaitForExit(), std::optional<int>(c.ExpectedStatus)) << program.Errors();

    const std::string output = program.Output();
    const std::vector<std::string> lines = Lines(output);
    if (c.ExpectedStatus == 217) {
        ASSERT_GE(lines.size(), 2u) << output;
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(R"(Runtime error 217 at \$[0-9A-F]{8})")))
            << output;
        EXPECT_TRUE(output.ends_with("\n\n")) << "no empty line at the end:\n" << output;
    } else {
        EXPECT_EQ(output.find("Runtime error"), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartupTest, UnreadableCharsetTest,
    testing::Values(ErrorCase{"FolderAnsweredOk", Unreadable::Folder, "Return", 217},
                    ErrorCase{"FolderAnsweredCancel", Unreadable::Folder, "Escape", 0},
                    ErrorCase{"NoPermissionAnsweredOk", Unreadable::NoPermission, "Return", 217},
                    ErrorCase{"NoPermissionAnsweredCancel", Unreadable::NoPermission, "Escape", 0}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.Name); });

} // namespace
