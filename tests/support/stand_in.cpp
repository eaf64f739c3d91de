// SPDX-License-Identifier: GPL-2.0-or-later
#include "stand_in.h"

#include <cstdlib>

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

} // namespace

StandIns::StandIns()
{
    const char *path = std::getenv("PATH");
    m_savedPath = path != nullptr ? path : "/usr/bin:/bin";
    ::setenv("PATH", (m_dir.Path() + ":" + m_savedPath).c_str(), 1);
}

StandIns::~StandIns()
{
    ::setenv("PATH", m_savedPath.c_str(), 1);
}

void StandIns::AddRecorder(const std::string &name, int status)
{
    // One byte more in "runs" for every run; the arguments, each followed by a NUL, in "record".
    WriteScript(PathOf(name), "printf x >> " + Quoted(m_dir / "runs") +
                                  "\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                                  Quoted(m_dir / "record") + "\nexit " + std::to_string(status) +
                                  "\n");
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
