// SPDX-License-Identifier: GPL-2.0-or-later
// FolderSizeText for any 64-bit byte count: "Folder size: ", the whole megabytes in decimal
// without leading zeros, then ".00 MB"; the megabytes read back cover the count, truncated.
#include "folder_size.h"
#include "property.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr const char *kTarget = "folder_size_text_fuzz";
const std::string kHead = "Folder size: ";
const std::string kTail = ".00 MB";
constexpr ByteCount kMegabyte = 1048576;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first 8 bytes, little-endian, missing ones taken as zero.
    ByteCount count = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        count |= static_cast<ByteCount>(data[i]) << (8 * i);

    const std::string text = FolderSizeText(count);
    const std::string what = "for " + std::to_string(count) + " bytes, \"" + text + "\"";
    if (text.size() <= kHead.size() + kTail.size() || !text.starts_with(kHead) ||
        !text.ends_with(kTail))
        PropertyBroken(kTarget, what + " is not \"" + kHead + "<megabytes>" + kTail + "\"");
    const std::string digits = text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits.front() == '0'))
        PropertyBroken(kTarget, what + " does not show the megabytes as a plain decimal number");

    // At most 2^44 - 1 megabytes fit in 64 bits; below that neither the number nor its bytes
    // overflow.
    const ByteCount megabytes = digits.size() <= 14 ? std::stoull(digits) : ByteCount{1} << 44;
    if (megabytes >= ByteCount{1} << 44)
        PropertyBroken(kTarget, what + " shows more megabytes than 64 bits hold");
    const ByteCount bytes = megabytes * kMegabyte;
    if (bytes > count || count - bytes >= kMegabyte)
        PropertyBroken(kTarget, what + " is not the whole megabytes of the count, truncated");
    return 0;
}
