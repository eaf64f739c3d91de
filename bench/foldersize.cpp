// SPDX-License-Identifier: GPL-2.0-or-later
// Sums a folder as the window does: prints the byte count, then the label text.
#include "folder_size.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const ByteCount total = FolderSize(argv[1], true);
    std::printf("%llu\n%s\n", static_cast<unsigned long long>(total),
                FolderSizeText(total).c_str());
    return 0;
}
