// SPDX-License-Identifier: GPL-2.0-or-later
// SplitCharsetText cuts the extra-options text at every run of blanks (spaces and tabs): the
// pieces are the runs of non-blanks, in order, none empty, and nothing but blanks is lost.
#include "image_commands.h"
#include "property.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char *kTarget = "split_charset_text_fuzz";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> pieces = SplitCharsetText(text);

    std::string joined;
    std::size_t searchFrom = 0; // where the next piece is looked for in the text
    std::size_t cursor = 0;     // where the text has been accounted for up to
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        const std::string &piece = pieces[n];
        const std::string which = "piece " + std::to_string(n);
        if (piece.empty())
            PropertyBroken(kTarget, which + " is empty");
        for (const char c : piece) {
            if (IsBlank(c))
                PropertyBroken(kTarget, which + " holds a blank");
        }

        const std::size_t found = text.find(piece, searchFrom);
        if (found == std::string::npos)
            PropertyBroken(kTarget, which + " does not appear after the one before it");
        searchFrom = found + piece.size();

        // Between pieces there are only blanks, at least one, and each piece is a whole run.
        std::size_t start = cursor;
        while (start < text.size() && IsBlank(text[start]))
            ++start;
        if (n > 0 && start == cursor)
            PropertyBroken(kTarget, which + " is not separated from the one before it by a blank");
        if (text.compare(start, piece.size(), piece) != 0)
            PropertyBroken(kTarget, which + " is not the next run of non-blanks");
        cursor = start + piece.size();
        if (cursor < text.size() && !IsBlank(text[cursor]))
            PropertyBroken(kTarget, which + " stops before the end of its run of non-blanks");

        joined += piece;
    }
    for (std::size_t i = cursor; i < text.size(); ++i) {
        if (!IsBlank(text[i]))
            PropertyBroken(kTarget, "non-blanks after the last piece are lost");
    }

    std::string withoutBlanks;
    for (const char c : text) {
        if (!IsBlank(c))
            withoutBlanks += c;
    }
    if (joined != withoutBlanks)
        PropertyBroken(kTarget, "the pieces joined differ from the text without its blanks");
    return 0;
}
