// SPDX-License-Identifier: GPL-2.0-or-later
// QuoteForShell read back as a POSIX shell reads quoting: the quoted text must consist only of
// '...' spans (no single quote inside) and \' escapes between them, so that nothing outside
// single quotes can be taken as a metacharacter, and reading it must give the input back.
#include "property.h"
#include "terminal_runner.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr const char *kTarget = "quote_for_shell_fuzz";

// The word the shell makes of quoted, reading only the two forms above. Anything else makes
// error point to a description and the result is meaningless.
std::string ReadSingleQuoted(const std::string &quoted, const char *&error)
{
    error = nullptr;
    std::string word;
    std::size_t i = 0;
    while (i < quoted.size()) {
        if (quoted[i] == '\'') {
            const std::size_t close = quoted.find('\'', i + 1);
            if (close == std::string::npos) {
                error = "a single quote is never closed";
                return word;
            }
            word.append(quoted, i + 1, close - i - 1);
            i = close + 1;
        } else if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
            word += '\'';
            i += 2;
        } else {
            error = "a byte other than \\' stands outside single quotes";
            return word;
        }
    }
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A shell word cannot hold a NUL: the input counts up to its first one.
    const void *nul = std::memchr(data, 0, size);
    const std::size_t length =
        nul == nullptr ? size
                       : static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - data);
    const std::string text(reinterpret_cast<const char *>(data), length);

    const std::string quoted = QuoteForShell(text);
    // Even the empty text must stay one (empty) word rather than vanish from the command line.
    if (quoted.empty())
        PropertyBroken(kTarget, "the quoted form is empty, so the word disappears");

    const char *error = nullptr;
    const std::string word = ReadSingleQuoted(quoted, error);
    if (error != nullptr)
        PropertyBroken(kTarget, std::string(error) + " in " + Hex(quoted));
    if (word != text)
        PropertyBroken(kTarget, "read back " + Hex(word) + " instead of " + Hex(text));
    return 0;
}
