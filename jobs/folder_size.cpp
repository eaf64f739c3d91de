// SPDX-License-Identifier: GPL-2.0-or-later
#include "folder_size.h"

#include "descent_path.h"
#include "retry_on_interrupt.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

// The walk runs on one thread while the window waits, so it keeps to the system calls the sum
// needs: per folder an openat, an fstat, the getdents64 calls that read its names and a close;
// per entry a single fstatat relative to the folder's descriptor. Names are never joined into
// full paths, so the depth of the tree is not limited by PATH_MAX, and descent uses an explicit
// stack of frames (DescentPath) rather than recursion.

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walker
{
public:
    Walker(const std::string &path, bool recurse)
        : m_recurse(recurse), m_path(path), m_readBuffer(new char[kReadBufferSize])
    {
    }
    ByteCount Run();

private:
    void Enter(UniqueFd fd, const FolderIdentity *expected);
    void ReadNames(int fd, std::vector<char> &names);
    void Examine(int fd, DescentFrame &frame);

    const bool m_recurse;
    ByteCount m_total = 0;
    DescentPath m_path;
    std::unique_ptr<char[]> m_readBuffer; // kept across folders
};

ByteCount Walker::Run()
{
    if (UniqueFd root = m_path.OpenRoot())
        Enter(std::move(root), nullptr);
    while (m_path.Depth() > 0) {
        const DescentFrame &top = m_path.Top();
        if (top.Done()) {
            m_path.Pop();
            continue;
        }
        const FolderIdentity expected = top.pending[top.next].id;
        if (UniqueFd child = m_path.OpenNext())
            Enter(std::move(child), &expected);
    }
    return m_total;
}

// Makes the folder open on fd the new top of the descent path and reads and examines its
// listing; expected is what its entry in the parent reported.
void Walker::Enter(UniqueFd fd, const FolderIdentity *expected)
{
    const std::optional<FolderIdentity> id = IdentityOfFd(fd.Get());
    if (!id)
        return;
    // The entry was checked against the descent path when it was examined; it is checked again
    // only if something else has taken its name since.
    if (expected != nullptr && *id != *expected && m_path.Contains(*id))
        return;

    DescentFrame &frame = m_path.Push(*id);
    ReadNames(fd.Get(), frame.names);
    Examine(fd.Get(), frame);
    if (!frame.Done())
        m_path.Hold(std::move(fd));
}

// Reads every name of the listing before any entry is examined.
void Walker::ReadNames(int fd, std::vector<char> &names)
{
    char *const buffer = m_readBuffer.get();
    for (;;) {
        const ssize_t length =
            RetryOnInterrupt([&] { return ::getdents64(fd, buffer, kReadBufferSize); });
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            const std::size_t nameLength = std::strlen(entry->d_name);
            names.insert(names.end(), entry->d_name, entry->d_name + nameLength + 1);
            offset += entry->d_reclen;
        }
    }
}

void Walker::Examine(int fd, DescentFrame &frame)
{
    const char *const names = frame.names.data();
    const std::size_t end = frame.names.size();
    for (std::size_t offset = 0; offset < end;) {
        const char *name = names + offset;
        const std::size_t nameLength = std::strlen(name);
        struct stat st;
        if (RetryOnInterrupt([&] { return ::fstatat(fd, name, &st, 0); }) == 0) {
            m_total += static_cast<ByteCount>(st.st_size);
            if (m_recurse && S_ISDIR(st.st_mode) && !IsDotOrDotDot(name)) {
                const FolderIdentity id = IdentityOf(st);
                if (!m_path.Contains(id))
                    frame.pending.push_back({offset, id});
            }
        }
        offset += nameLength + 1;
    }
}

} // namespace

ByteCount FolderSize(const std::string &path, bool recurse)
{
    if (path.empty())
        return 0;
    return Walker(path, recurse).Run();
}

std::string FolderSizeText(ByteCount bytes)
{
    const ByteCount megabytes = bytes / 1024 / 1024;
    std::array<char, 24> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), megabytes);
    std::string text = "Folder size: ";
    text.append(digits.data(), result.ptr);
    text += ".00 MB";
    return text;
}
