// SPDX-License-Identifier: GPL-2.0-or-later
// Hands 100,000 random strings (fixed seed, 0 to 64 bytes of 1 to 255 each) through the real
// /bin/sh -c, each written with QuoteForShell, and checks that the program the shell starts
// receives every one of them as exactly one argument with its bytes unchanged.
//
// The program the shell starts is the tests' recording stand-in (tests/support/stand_in.h), which
// keeps the arguments of its last run and counts its runs. The strings go in batches of up to
// 1,000, each command line kept under 100,000 bytes, well below the kernel's limit on a single
// argument (the command line is one argument of /bin/sh).
#include "property.h"
#include "terminal_runner.h"

#include "stand_in.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kStrings = 100000;
constexpr std::size_t kMaxLength = 64;
constexpr std::size_t kBatchStrings = 1000;
constexpr std::size_t kMaxCommandLine = 100000;
constexpr std::uint64_t kSeed = 20261215;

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
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }

    StandIns recorder;
    recorder.AddRecorder("recorder");
    const std::vector<std::string> strings = RandomStrings();
    const std::string prefix = QuoteForShell(recorder.PathOf("recorder"));

    std::size_t mismatches = 0;
    bool batchFailed = false; // a shell status, a lost record or a surplus of arguments
    std::size_t next = 0;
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

        // Counted, so that a recorder that never ran cannot pass off the last batch.
        const int runs = recorder.Runs();
        const int status = RunShellCommand(commandLine);
        std::vector<std::string> arguments;
        if (status != 0)
            std::fprintf(stderr, "strings %zu to %zu: the shell ended with status %d\n", first,
                         next - 1, status);
        else if (recorder.Runs() != runs + 1)
            std::fprintf(stderr, "strings %zu to %zu: the recorder did not run\n", first, next - 1);
        else
            arguments = recorder.Arguments();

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
    std::printf("%zu strings, %zu mismatches\n", strings.size(), mismatches);
    return mismatches == 0 && !batchFailed ? 0 : 1;
}
