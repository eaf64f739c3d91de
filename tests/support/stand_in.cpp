// SPDX-License-Identifier: GPL-2.0-or-later
#include "stand_in.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The text in single quotes for the shell; a quote inside ends the quoting for a moment.
std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void WriteScript(const std::string &path, const std::string &body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    if (::chmod(path.c_str(), 0755) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

bool Exists(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Shell lines that write the numbers of the descriptors the shell was given to path. The shell
// opens descriptors of its own (its script, the folder its glob reads): those are closed on
// exec, and one it was given is not, so the flags in fdinfo tell them apart. A descriptor whose
// fdinfo is gone was the glob's.
std::string RecordDescriptors(const std::string &path)
{
    return "kept=\n"
           "for entry in /proc/$$/fd/*; do\n"
           "    fd=${entry##*/}\n"
           "    [ -e /proc/$$/fdinfo/$fd ] || continue\n"
           "    flags=0\n"
           "    while read -r key value; do\n"
           "        [ \"$key\" = flags: ] && flags=$value\n"
           "    done < /proc/$$/fdinfo/$fd\n"
           "    [ $((flags & 02000000)) -eq 0 ] && kept=\"$kept $fd\"\n"
           "done\n"
           "printf '%s\\n' $kept > " +
           Quoted(path) + "\n";
}

} // namespace

void MarkDescriptorsCloseOnExec()
{
    std::vector<int> open;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        open.push_back(std::stoi(entry.path().filename()));
    for (const int fd : open) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

StandIns::StandIns()
    : m_path("PATH", m_dir.Path() + ":" + Variable("PATH").value_or("/usr/bin:/bin"))
{
}

void StandIns::AddRecorder(const std::string &name, int status)
{
    // The descriptors first, before the shell opens more; one byte more in "runs" for every
    // run; the arguments, each followed by a NUL, in "record".
    WriteScript(PathOf(name),
                RecordDescriptors(m_dir / "descriptors") + "printf x >> " + Quoted(m_dir / "runs") +
                    "\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                    Quoted(m_dir / "record") + "\nexit " + std::to_string(status) + "\n");
}

void StandIns::AddRunnerAfterE(const std::string &name)
{
    WriteScript(PathOf(name), "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                              "shift\n"
                              "exec \"$@\"\n");
}

int StandIns::Runs() const
{
    return Exists(m_dir / "runs") ? static_cast<int>(ReadFile(m_dir / "runs").size()) : 0;
}

std::vector<std::string> StandIns::Arguments() const
{
    std::vector<std::string> arguments;
    if (!Exists(m_dir / "record"))
        return arguments;
    const std::string record = ReadFile(m_dir / "record");
    for (std::size_t start = 0; start < record.size();) {
        const std::size_t end = record.find('\0', start);
        if (end == std::string::npos) {
            // Every argument ends with a NUL: a record without one at its end was cut short.
            arguments.push_back("(record cut short)");
            break;
        }
        arguments.emplace_back(record, start, end - start);
        start = end + 1;
    }
    return arguments;
}

std::vector<int> StandIns::Descriptors() const
{
    std::vector<int> descriptors;
    if (!Exists(m_dir / "descriptors"))
        return descriptors;
    std::istringstream numbers(ReadFile(m_dir / "descriptors"));
    for (int fd; numbers >> fd;)
        descriptors.push_back(fd);
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}
