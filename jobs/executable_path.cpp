// SPDX-License-Identifier: GPL-2.0-or-later
#include "executable_path.h"

#include <unistd.h>

namespace {

// Reads the link once, into a static inside ExecutablePath, and later calls return that same
// string; the reference at namespace scope makes a call during static initialisation.
// FileNameWithoutExtension works on the text alone and touches no file.
std::string ReadExecutableLink()
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            return {};
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete: 256 bytes read into 256 are read again into 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    return target.starts_with('/') ? target : std::string();
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

// Reading the link during static initialisation takes the path when the process starts, before
// anything of the program's own runs.
[[maybe_unused]] const std::string &g_executablePathAtStart = ExecutablePath();

} // namespace

const std::string &ExecutablePath()
{
    static const std::string path = ReadExecutableLink();
    return path;
}

std::string FileNameWithoutExtension(const std::string &path)
{
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
        --nameStart;
    std::string name = path.substr(nameStart);
    const std::size_t dot = name.rfind('.');
    // Only the last "." counts: "/opt/tool.tar.gz" gives "tool.tar", and ".tool" gives an empty
    // name.
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}
