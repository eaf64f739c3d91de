// SPDX-License-Identifier: GPL-2.0-or-later
#include "started_program.h"

#include "environment.h"
#include "process_table.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The pointers refer to the characters inside words, so words must outlive the result and stay
// unchanged. The null at the end is how exec finds where the list stops.
std::vector<char *> ArgumentVector(const std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The X authority file that Xlib reads in this process, when there is one.
std::optional<std::string> XAuthorityFile()
{
    const char *named = std::getenv("XAUTHORITY");
    const char *home = std::getenv("HOME");
    // A nonempty XAUTHORITY wins outright: if its file cannot be read the answer is nothing,
    // without a second try in HOME.
    const std::string path = named && *named ? named
                             : home && *home ? std::string(home) + "/.Xauthority"
                                             : "";
    if (path.empty() || ::access(path.c_str(), R_OK) != 0)
        return std::nullopt;
    return path;
}

} // namespace

Process::Process(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                 const std::string &outputPath, const std::string &errorPath,
                 std::optional<uid_t> user)
{
    // The process id keeps parallel test runs apart and the counter keeps apart the programs of
    // one run: the second program of process 4711 carries "4711.2".
    static int started = 0;
    m_mark =
        "QUILLPRESS_TEST_STARTED=" + std::to_string(::getpid()) + "." + std::to_string(++started);
    m_program = words.empty() ? std::string() : words.front();
    m_environment = environment;
    m_environment.push_back(m_mark);
    // Both arrays are built only now, after the mark was added: a later push_back to m_environment
    // could move the strings that envp points at.
    std::vector<char *> argv = ArgumentVector(words);
    std::vector<char *> envp = ArgumentVector(m_environment);
    // Close-on-exec keeps these two descriptors out of the program; the copies that dup2 makes on
    // 1 and 2 lack the flag and stay open.
    const int outFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd >= 0 && errFd >= 0) {
        m_child.emplace(
            [&] {
                ::dup2(outFd, STDOUT_FILENO);
                ::dup2(errFd, STDERR_FILENO);
                ::execvpe(argv[0], argv.data(), envp.data());
                // Reached only when execvpe failed, as on success it does not return.
                return 127;
            },
            user);
    }
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
}

Process::~Process()
{
    // The program carries the mark itself, so it has to be gone before the search, or it would
    // count as left behind.
    m_child.reset();
    std::vector<pid_t> left;
    if (WaitUntil([&] { return (left = ProcessesWithEnvironment(m_mark)).empty(); }, 5s))
        return;
    std::string named;
    for (const pid_t pid : left) {
        // The command line is read before the kill, while the process still has one to show.
        named += "\n  " + std::to_string(pid) + " " + CommandLineOf(pid);
        ::kill(pid, SIGKILL);
    }
    // A nonfatal failure, since the fatal assertions return from the function and cannot be used
    // in a destructor.
    ADD_FAILURE() << "left running after " << m_program << " ended:" << named;
}

std::vector<std::string> ProgramEnvironment(const TempDir &dir, std::optional<uid_t> otherUser)
{
    // The project's suppressions, copied beside the program so that another user reads them too.
    const std::string suppressions = dir / "lsan.supp";
    WriteFile(suppressions, ReadFile(QUILLPRESS_LSAN_SUPPRESSIONS));
    ::chmod(suppressions.c_str(), 0644);
    std::vector<std::string> environment =
        otherUser ? EnvironmentWithout({"LSAN_OPTIONS", "XDG_RUNTIME_DIR", "HOME", "XAUTHORITY"})
                  : EnvironmentWithout({"LSAN_OPTIONS"});
    environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0");
    if (!otherUser)
        return environment;
    // The other user reaches the files beside the program by their names.
    ::chmod(dir.Path().c_str(), 0711);
    environment.push_back("HOME=" + dir.Path());
    // A runtime folder of the user's own, or Qt would make /tmp/runtime-USER and leave it there.
    const std::string runtime = dir / "runtime";
    // An existing folder is accepted because a second Start in the same directory comes here
    // again. The group -1 leaves the group as it is.
    if ((::mkdir(runtime.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::chown(runtime.c_str(), *otherUser, -1) != 0)
        ADD_FAILURE() << "the runtime folder cannot be given to uid " << *otherUser;
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    // The lookup reads this process's own variables, so dropping XAUTHORITY and HOME from the list
    // above does not hide the file.
    if (const std::optional<std::string> authority = XAuthorityFile()) {
        const std::string copy = dir / "Xauthority";
        WriteFile(copy, ReadFile(*authority));
        if (::chmod(copy.c_str(), 0600) != 0 || ::chown(copy.c_str(), *otherUser, -1) != 0)
            ADD_FAILURE() << "the X authority file's copy cannot be given to uid " << *otherUser;
        environment.push_back("XAUTHORITY=" + copy);
    }
    return environment;
}

StartedProgram::StartedProgram(const std::string &executable, const std::string &copyName)
    : m_copy(m_dir / copyName)
{
    std::filesystem::copy_file(executable, m_copy);
}

// The id is saved first because it goes with m_process, and the wait for the windows makes sense
// only once the program has been ended.
StartedProgram::~StartedProgram()
{
    // The next test's program starts once the server has finished with this one.
    const pid_t pid = m_process ? m_process->Pid() : 0;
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
    // Windows are looked for before the exit status, and each poll replaces found, so a program
    // that ended without a window yields an empty string at once instead of after 20 seconds.
    WaitUntil([&] { return !(found = Windows(title)).empty() || m_process->ExitStatus(); }, 20s);
    return found.empty() ? std::string() : found.front();
}

void StartedProgram::Start(std::optional<uid_t> user)
{
    if (user)
        ::chmod(m_copy.c_str(), 0755);
    // On a second call the new environment is prepared first, then emplace destroys the former
    // Process, ending its program, before the output files are truncated for the new one.
    m_process.emplace(std::vector<std::string>{m_copy}, ProgramEnvironment(m_dir, user),
                      m_dir / "stdout.txt", m_dir / "stderr.txt", user);
    // A failure here returns from Start only; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(m_process->Started());
}

void StartedProgram::StartWith(const std::vector<std::string> &environment)
{
    m_process.emplace(std::vector<std::string>{m_copy}, environment, m_dir / "stdout.txt",
                      m_dir / "stderr.txt");
    ASSERT_TRUE(m_process->Started());
}
