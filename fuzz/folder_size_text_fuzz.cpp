// SPDX-License-Identifier: GPL-2.0-or-later
// FolderSizeText for any 64-bit byte count: the whole megabytes, truncated, then ".00 MB".
#include "folder_size.h"
#include "property.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first 8 bytes, little-endian, missing ones taken as zero.
    ByteCount count = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        count |= static_cast<ByteCount>(data[i]) << (8 * i);

    const std::string expected = "Folder size: " + std::to_string(count / 1048576) + ".00 MB";
    const std::string text = FolderSizeText(count);
    if (text != expected)
        PropertyBroken("folder_size_text_fuzz", "for " + std::to_string(count) + " bytes got \"" +
                                                    text + "\" instead of \"" + expected + "\"");
    return 0;
}
