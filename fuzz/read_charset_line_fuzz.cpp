// SPDX-License-Identifier: GPL-2.0-or-later
// ReadCharsetLine on a file holding the input bytes: the bytes before the first CR or LF, the
// whole file when it holds neither, whatever else it holds (NUL, invalid UTF-8) and wherever
// the line end falls relative to the reader's internal buffer.
#include "charset_file.h"
#include "property.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr const char *kTarget = "read_charset_line_fuzz";

// One file per process, rewritten for every input and removed when the process ends.
std::string g_path;
int g_fd = -1;

void RemoveFile()
{
    if (!g_path.empty())
        ::unlink(g_path.c_str());
}

[[noreturn]] void Broken(const std::string &what)
{
    RemoveFile(); // libFuzzer leaves through _Exit after a crash, past the atexit handler
    PropertyBroken(kTarget, what);
}

void CreateFile()
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    pattern += "/quillpress-charset-XXXXXX";
    g_fd = ::mkstemp(pattern.data());
    if (g_fd < 0) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", kTarget, pattern.c_str(),
                     std::strerror(errno));
        std::exit(1);
    }
    g_path = pattern;
    std::atexit(RemoveFile);
}

void Rewrite(const std::uint8_t *data, std::size_t size)
{
    if (::ftruncate(g_fd, 0) != 0)
        Broken(std::string("cannot truncate the file: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(g_fd, data + done, size - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Broken(std::string("cannot write the file: ") + std::strerror(errno));
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CreateFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Rewrite(data, size);

    const std::string contents(reinterpret_cast<const char *>(data), size);

    std::string line;
    try {
        line = ReadCharsetLine(g_path);
    } catch (const InOutError &error) {
        Broken(std::string("InOutError: ") + error.what());
    }
    // The line is where the file starts, holds no line end, and stops at the file's end or at
    // a line end.
    const std::string of = " (" + std::to_string(line.size()) + " bytes read from a file of " +
                           std::to_string(size) + ")";
    if (!contents.starts_with(line)) {
        const auto differ = std::mismatch(line.begin(), line.end(), contents.begin());
        Broken("the bytes differ from the file's from offset " +
               std::to_string(differ.first - line.begin()) + of);
    }
    if (line.find_first_of("\r\n") != std::string::npos)
        Broken("the line holds a line end" + of);
    if (line.size() < size && contents[line.size()] != '\r' && contents[line.size()] != '\n')
        Broken("the line stops before a line end or the file's end" + of);
    return 0;
}
