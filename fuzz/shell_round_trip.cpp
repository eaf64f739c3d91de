// SPDX-License-Identifier: GPL-2.0-or-later
// Hands 100,000 random strings (fixed seed, 0 to 64 bytes of 1 to 255 each) through the real
// /bin/sh -c, each written with QuoteForShell, and checks that the program the shell starts
// receives every one of them as exactly one argument with its bytes unchanged.
//
// The program the shell starts is this one again, as "shell_round_trip --record FILE ARGS...":
// it writes its arguments NUL-separated to FILE, which the check then reads back. The strings
// go in batches of up to 1,000, each command line kept under 100,000 bytes, well below the
// kernel's limit on a single argument (the command line is one argument of /bin/sh).
#include "executable_path.h"
#include "property.h"
#include "terminal_runner.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kStrings = 100000;
constexpr std::size_t kMaxLength = 64;
constexpr std::size_t kBatchStrings = 1000;
constexpr std::size_t kMaxCommandLine = 100000;
constexpr std::uint64_t kSeed = 20261215;
constexpr const char *kRecord = "--record";

bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The recorder: every argument after FILE, each followed by a NUL.
int Record(int argc, char **argv)
{
    const int fd = ::open(argv[2], O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return 1;
    std::string all;
    for (int i = 3; i < argc; ++i) {
        all += argv[i];
        all += '\0';
    }
    const bool written = WriteAll(fd, all.data(), all.size());
    return ::close(fd) == 0 && written ? 0 : 1;
}

bool ReadAll(const std::string &path, std::string &contents)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    contents.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return true;
}

// The strings, drawn from the generator's raw output so they are the same with any standard
// library.
std::vector<std::string> RandomStrings()
{
    std::mt19937_64 random(kSeed);
    std::vector<std::string> strings(kStrings);
    for (std::string &text : strings) {
        const std::size_t length = static_cast<std::size_t>(random() % (kMaxLength + 1));
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>(1 + random() % 255);
    }
    return strings;
}

constexpr std::size_t kReportedMismatches = 10;

// received is the argument in hexadecimal or a description of its absence.
void ReportMismatch(std::size_t &mismatches, std::size_t index, const std::string &sent,
                    const std::string &received)
{
    if (++mismatches <= kReportedMismatches)
        std::fprintf(stderr, "string %zu: sent %s, received %s\n", index, Hex(sent).c_str(),
                     received.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kRecord) == 0)
        return Record(argc, argv);
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }

    const std::string &self = ExecutablePath();
    if (self.empty()) {
        std::fprintf(stderr, "shell_round_trip: the executable's own path is unknown\n");
        return 1;
    }
    const char *dir = std::getenv("TMPDIR");
    std::string recordPath = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    recordPath += "/quillpress-round-trip-XXXXXX";
    const int recordFd = ::mkstemp(recordPath.data());
    if (recordFd < 0) {
        std::fprintf(stderr, "shell_round_trip: cannot create %s: %s\n", recordPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    ::close(recordFd);

    const std::vector<std::string> strings = RandomStrings();
    const std::string prefix =
        QuoteForShell(self) + ' ' + QuoteForShell(kRecord) + ' ' + QuoteForShell(recordPath);

    std::size_t mismatches = 0;
    bool batchFailed = false; // a shell status, a lost record or a surplus of arguments
    std::size_t next = 0;
    std::string received;
    while (next < strings.size()) {
        const std::size_t first = next;
        std::string commandLine = prefix;
        while (next < strings.size() && next - first < kBatchStrings) {
            const std::string word = QuoteForShell(strings[next]);
            if (commandLine.size() + 1 + word.size() > kMaxCommandLine)
                break;
            commandLine += ' ';
            commandLine += word;
            ++next;
        }

        // Emptied first, so that a recorder that never ran cannot pass off the last batch.
        if (::truncate(recordPath.c_str(), 0) != 0) {
            std::fprintf(stderr, "shell_round_trip: cannot empty %s: %s\n", recordPath.c_str(),
                         std::strerror(errno));
            ::unlink(recordPath.c_str());
            return 1;
        }
        const int status = RunShellCommand(commandLine);
        std::vector<std::string> arguments;
        if (status != 0) {
            std::fprintf(stderr, "strings %zu to %zu: the shell ended with status %d\n", first,
                         next - 1, status);
        } else if (!ReadAll(recordPath, received)) {
            std::fprintf(stderr, "strings %zu to %zu: cannot read %s\n", first, next - 1,
                         recordPath.c_str());
        } else {
            for (std::size_t start = 0; start < received.size();) {
                const std::size_t end = received.find('\0', start);
                if (end == std::string::npos) // the recorder ends every argument with a NUL
                    break;
                arguments.emplace_back(received, start, end - start);
                start = end + 1;
            }
        }

        if (arguments.size() != next - first) {
            batchFailed = true;
            if (status == 0)
                std::fprintf(stderr, "strings %zu to %zu: %zu arguments received for %zu strings\n",
                             first, next - 1, arguments.size(), next - first);
        }
        for (std::size_t i = first; i < next; ++i) {
            const std::size_t k = i - first;
            if (k >= arguments.size())
                ReportMismatch(mismatches, i, strings[i], "(missing)");
            else if (arguments[k] != strings[i])
                ReportMismatch(mismatches, i, strings[i], Hex(arguments[k]));
        }
    }
    ::unlink(recordPath.c_str());

    std::printf("%zu strings, %zu mismatches\n", strings.size(), mismatches);
    return mismatches == 0 && !batchFailed ? 0 : 1;
}
