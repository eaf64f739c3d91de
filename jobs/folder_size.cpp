// SPDX-License-Identifier: GPL-2.0-or-later
#include "folder_size.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The walk runs on one thread while the window waits, so it keeps to the system calls the sum
// needs: per folder an openat, an fstat, the getdents64 calls that read its names and a close;
// per entry a single fstatat relative to the folder's descriptor. Names are never joined into
// full paths, so the depth of the tree is not limited by PATH_MAX, and descent uses an explicit
// stack of frames rather than recursion. Buffers are kept across folders, so the steady state
// makes no heap allocations.

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Folder descriptors held at once by the frames; more are closed, shallowest first, and opened
// again from a nearer folder when needed.
constexpr std::size_t kMaxOpenFolders = 8;

// On the way up from a deep folder, levels whose descriptors were given up are opened again.
// Opening each from the start would make the ascent quadratic in the depth, so the level at
// every multiple of this depth is opened first and serves as a nearer start for those below.
constexpr std::size_t kCheckpointSpacing = 64;

constexpr std::size_t kReadBufferSize = 64 * 1024;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Identity
{
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity &) const = default;
};

Identity IdentityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Makes the system call again while a signal interrupts it; returns its last result.
template <typename Call> auto RetryOnInterrupt(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

int OpenAt(int base, const char *name)
{
    return RetryOnInterrupt([&] { return ::openat(base, name, kOpenFlags); });
}

void Close(int fd)
{
    // On Linux the descriptor is released even when close reports EINTR, so it is not retried.
    ::close(fd);
}

bool StatAt(int base, const char *name, struct stat &st)
{
    return RetryOnInterrupt([&] { return ::fstatat(base, name, &st, 0); }) == 0;
}

bool StatFd(int fd, struct stat &st)
{
    return RetryOnInterrupt([&] { return ::fstat(fd, &st); }) == 0;
}

class Walker
{
public:
    Walker(const std::string &path, bool recurse) : m_path(path), m_recurse(recurse) {}
    ByteCount Run();

private:
    // A subfolder found while examining a folder's entries, entered after all of them.
    struct Pending
    {
        std::size_t nameOffset;
        Identity id;
    };

    // One level of the descent path.
    struct Frame
    {
        int fd = -1;
        Identity id{};
        // The next shallower frame whose identity falls in the same bucket of the descent-path
        // table, or kNone.
        std::size_t chain = kNone;
        std::vector<char> names; // every name of the listing, each ending in '\0'
        std::vector<Pending> pending;
        std::size_t next = 0; // index in pending of the next subfolder to enter
    };

    void Enter(int fd, const Identity *expected);
    void ReadNames(Frame &frame);
    void Examine(Frame &frame);
    void Pop();
    bool Reopen(std::size_t depth);
    const char *NameInParent(std::size_t depth) const;

    int OpenCounted(int base, const char *name, std::size_t keep);
    void Track(std::size_t depth);
    void CloseFrameFd(std::size_t depth);
    bool CloseShallowest(std::size_t keep);

    std::size_t Bucket(const Identity &id) const;
    bool OnPath(const Identity &id) const;
    void PushOnPath(std::size_t depth);
    void PopOnPath(std::size_t depth);
    void GrowPathTable();

    const std::string &m_path;
    const bool m_recurse;
    ByteCount m_total = 0;

    std::vector<Frame> m_frames; // kept beyond m_depth so their buffers are reused
    std::size_t m_depth = 0;

    // Depths of the frames that hold a descriptor; one over the limit for a moment.
    std::array<std::size_t, kMaxOpenFolders + 1> m_open{};
    std::size_t m_openCount = 0;
    std::size_t m_maxOpen = kMaxOpenFolders;

    // Identities of the folders on the descent path: each bucket heads a chain of frames that
    // runs from deeper to shallower, so the top frame is always at the head of its chain and
    // leaving it is a single store.
    std::vector<std::size_t> m_buckets;

    std::unique_ptr<char[]> m_readBuffer;
    std::string m_relative; // the names of a reopening, joined with '/'
};

ByteCount Walker::Run()
{
    const int fd = OpenCounted(AT_FDCWD, m_path.c_str(), kNone);
    if (fd < 0)
        return 0;
    m_readBuffer = std::make_unique<char[]>(kReadBufferSize);
    m_buckets.assign(64, kNone);
    Enter(fd, nullptr);

    while (m_depth > 0) {
        const std::size_t depth = m_depth - 1;
        if (m_frames[depth].next == m_frames[depth].pending.size()) {
            Pop();
            continue;
        }
        if (m_frames[depth].fd < 0 && !Reopen(depth)) {
            m_frames[depth].next = m_frames[depth].pending.size();
            continue;
        }
        Frame &frame = m_frames[depth];
        const Pending sub = frame.pending[frame.next++];
        const int child = OpenCounted(frame.fd, frame.names.data() + sub.nameOffset, depth);
        if (frame.next == frame.pending.size())
            CloseFrameFd(depth);
        if (child >= 0)
            Enter(child, &sub.id);
    }
    return m_total;
}

// Makes the folder open on fd the new top of the descent path and reads and examines its
// listing; expected is what its entry in the parent reported.
void Walker::Enter(int fd, const Identity *expected)
{
    struct stat st;
    if (!StatFd(fd, st)) {
        Close(fd);
        return;
    }
    const Identity id = IdentityOf(st);
    // The entry was checked against the descent path when it was examined; it is checked again
    // only if something else has taken its name since.
    if (expected != nullptr && id != *expected && OnPath(id)) {
        Close(fd);
        return;
    }

    const std::size_t depth = m_depth;
    if (m_frames.size() == depth)
        m_frames.emplace_back();
    Frame &frame = m_frames[depth];
    frame.fd = fd;
    frame.id = id;
    frame.names.clear();
    frame.pending.clear();
    frame.next = 0;
    ++m_depth;
    PushOnPath(depth);
    Track(depth);

    ReadNames(frame);
    Examine(frame);
    if (frame.pending.empty())
        CloseFrameFd(depth);
}

// Reads every name of the listing before any entry is examined.
void Walker::ReadNames(Frame &frame)
{
    char *const buffer = m_readBuffer.get();
    for (;;) {
        const ssize_t length =
            RetryOnInterrupt([&] { return ::getdents64(frame.fd, buffer, kReadBufferSize); });
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            const std::size_t nameLength = std::strlen(entry->d_name);
            frame.names.insert(frame.names.end(), entry->d_name, entry->d_name + nameLength + 1);
            offset += entry->d_reclen;
        }
    }
}

void Walker::Examine(Frame &frame)
{
    const char *const names = frame.names.data();
    const std::size_t end = frame.names.size();
    for (std::size_t offset = 0; offset < end;) {
        const char *name = names + offset;
        const std::size_t nameLength = std::strlen(name);
        struct stat st;
        if (StatAt(frame.fd, name, st)) {
            m_total += static_cast<ByteCount>(st.st_size);
            if (m_recurse && S_ISDIR(st.st_mode) && !IsDotOrDotDot(name)) {
                const Identity id = IdentityOf(st);
                if (!OnPath(id))
                    frame.pending.push_back({offset, id});
            }
        }
        offset += nameLength + 1;
    }
}

void Walker::Pop()
{
    const std::size_t depth = m_depth - 1;
    CloseFrameFd(depth);
    PopOnPath(depth);
    m_depth = depth;
}

// The name under which the frame at depth was entered from its parent.
const char *Walker::NameInParent(std::size_t depth) const
{
    const Frame &parent = m_frames[depth - 1];
    return parent.names.data() + parent.pending[parent.next - 1].nameOffset;
}

// Opens the folder of the frame at depth again, from the nearest ancestor that still holds a
// descriptor or else from the path the walk started at, and checks that it is the same folder.
bool Walker::Reopen(std::size_t depth)
{
    std::size_t base = depth;
    while (base > 0 && m_frames[base - 1].fd < 0)
        --base;
    const std::size_t checkpoint = depth - depth % kCheckpointSpacing;
    if (base <= checkpoint && checkpoint < depth) {
        if (!Reopen(checkpoint))
            return false;
        base = checkpoint + 1;
    }
    // Frames base..depth are to be reached; base - 1, if any, holds a descriptor.
    int current;
    std::size_t step;
    bool owned;
    if (base == 0) {
        current = OpenCounted(AT_FDCWD, m_path.c_str(), kNone);
        if (current < 0)
            return false;
        owned = true;
        step = 1;
    } else {
        current = m_frames[base - 1].fd;
        owned = false;
        step = base;
    }
    // The ancestor's descriptor is needed only for the first step; after it, any frame's
    // descriptor may be given up if the process runs short.
    std::size_t keep = base == 0 ? kNone : base - 1;

    // The names are joined into relative paths kept shorter than PATH_MAX.
    while (step <= depth) {
        m_relative.clear();
        while (step <= depth) {
            const char *name = NameInParent(step);
            const std::size_t nameLength = std::strlen(name);
            if (!m_relative.empty() && m_relative.size() + 1 + nameLength >= PATH_MAX)
                break;
            if (!m_relative.empty())
                m_relative.push_back('/');
            m_relative.append(name, nameLength);
            ++step;
        }
        const int next = OpenCounted(current, m_relative.c_str(), keep);
        if (owned)
            Close(current);
        if (next < 0)
            return false;
        current = next;
        owned = true;
        keep = kNone;
    }

    struct stat st;
    if (!StatFd(current, st) || IdentityOf(st) != m_frames[depth].id) {
        Close(current);
        return false;
    }
    m_frames[depth].fd = current;
    Track(depth);
    return true;
}

// openat that makes room by closing frame descriptors (other than the one at keep) when the
// process has run out of them.
int Walker::OpenCounted(int base, const char *name, std::size_t keep)
{
    for (;;) {
        const int fd = OpenAt(base, name);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE))
            return fd;
        if (!CloseShallowest(keep))
            return -1;
        // Hold no more than now fit, so that the limit is not run into at every folder.
        m_maxOpen = m_openCount > 0 ? m_openCount : 1;
    }
}

void Walker::Track(std::size_t depth)
{
    m_open[m_openCount++] = depth;
    while (m_openCount > m_maxOpen && CloseShallowest(depth)) {
    }
}

void Walker::CloseFrameFd(std::size_t depth)
{
    Frame &frame = m_frames[depth];
    if (frame.fd < 0)
        return;
    Close(frame.fd);
    frame.fd = -1;
    for (std::size_t i = 0; i < m_openCount; ++i) {
        if (m_open[i] == depth) {
            m_open[i] = m_open[--m_openCount];
            break;
        }
    }
}

bool Walker::CloseShallowest(std::size_t keep)
{
    std::size_t shallowest = kNone;
    for (std::size_t i = 0; i < m_openCount; ++i) {
        if (m_open[i] != keep && (shallowest == kNone || m_open[i] < shallowest))
            shallowest = m_open[i];
    }
    if (shallowest == kNone)
        return false;
    CloseFrameFd(shallowest);
    return true;
}

std::size_t Walker::Bucket(const Identity &id) const
{
    std::uint64_t h = static_cast<std::uint64_t>(id.ino) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(id.dev) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (m_buckets.size() - 1);
}

bool Walker::OnPath(const Identity &id) const
{
    for (std::size_t i = m_buckets[Bucket(id)]; i != kNone; i = m_frames[i].chain) {
        if (m_frames[i].id == id)
            return true;
    }
    return false;
}

void Walker::PushOnPath(std::size_t depth)
{
    if (depth >= m_buckets.size())
        GrowPathTable();
    std::size_t &head = m_buckets[Bucket(m_frames[depth].id)];
    m_frames[depth].chain = head;
    head = depth;
}

void Walker::PopOnPath(std::size_t depth)
{
    m_buckets[Bucket(m_frames[depth].id)] = m_frames[depth].chain;
}

// Doubles the table and links the frames below the new top again, shallowest first, so each
// chain still runs from deeper to shallower.
void Walker::GrowPathTable()
{
    m_buckets.assign(m_buckets.size() * 2, kNone);
    for (std::size_t i = 0; i + 1 < m_depth; ++i) {
        std::size_t &head = m_buckets[Bucket(m_frames[i].id)];
        m_frames[i].chain = head;
        head = i;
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
