// SPDX-License-Identifier: GPL-2.0-or-later
#include "descent_path.h"

#include "retry_on_interrupt.h"

#include <climits>
#include <cstring>

#include <fcntl.h>

namespace {

// On the way up from a deep folder, levels whose descriptors were given up are opened again.
// Opening each from the start would make the ascent quadratic in the depth, so the level at
// every multiple of this depth is opened first and serves as a nearer start for those below.
constexpr std::size_t kCheckpointSpacing = 64;

} // namespace

FolderIdentity IdentityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

std::optional<FolderIdentity> IdentityOfFd(int fd)
{
    struct stat st;
    if (RetryOnInterrupt([&] { return ::fstat(fd, &st); }) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

UniqueFd DescentPath::OpenRoot()
{
    return m_descriptors.Open(AT_FDCWD, m_root.c_str());
}

DescentFrame &DescentPath::Push(const FolderIdentity &id)
{
    if (m_frames.size() == m_depth)
        m_frames.emplace_back();
    DescentFrame &frame = m_frames[m_depth++];
    frame.id = id;
    frame.names.clear();
    frame.pending.clear();
    frame.next = 0;
    m_identities.insert(id);
    return frame;
}

void DescentPath::Hold(UniqueFd fd)
{
    m_descriptors.Hold(m_depth - 1, std::move(fd));
}

UniqueFd DescentPath::OpenNext()
{
    const std::size_t depth = m_depth - 1;
    DescentFrame &frame = m_frames[depth];
    if (m_descriptors.At(depth) < 0 && !Reopen(depth)) {
        frame.next = frame.pending.size();
        return UniqueFd();
    }
    const char *name = frame.names.data() + frame.pending[frame.next++].nameOffset;
    UniqueFd child = m_descriptors.Open(m_descriptors.At(depth), name, depth);
    // A folder with no subfolder left to enter needs its descriptor no more.
    if (frame.Done())
        m_descriptors.Close(depth);
    return child;
}

// The frame holds no descriptor by now: one is held only while subfolders are left to enter.
void DescentPath::Pop()
{
    --m_depth;
    m_identities.erase(m_frames[m_depth].id);
}

// The name under which the frame at depth was entered: in its parent's listing, or for the
// first frame the chosen folder's path.
const char *DescentPath::NameOf(std::size_t depth) const
{
    if (depth == 0)
        return m_root.c_str();
    const DescentFrame &parent = m_frames[depth - 1];
    return parent.names.data() + parent.pending[parent.next - 1].nameOffset;
}

// The names of the frames from step up to depth joined with '/', as many as fit in a path
// shorter than PATH_MAX but at least one; step moves past them.
const char *DescentPath::JoinNames(std::size_t &step, std::size_t depth)
{
    m_relative.clear();
    for (; step <= depth; ++step) {
        const char *name = NameOf(step);
        const std::size_t nameLength = std::strlen(name);
        if (!m_relative.empty()) {
            if (m_relative.size() + 1 + nameLength >= PATH_MAX)
                break;
            m_relative.push_back('/');
        }
        m_relative.append(name, nameLength);
    }
    return m_relative.c_str();
}

// Opens the folder of the frame at depth again by the names it was reached through, from the
// nearest ancestor that still holds a descriptor or else from the chosen folder's path, and
// checks that it is the same folder. (Its ".." is no way back: for a folder entered through a
// link it is another folder, and it cannot be opened from a folder that may not be searched.)
bool DescentPath::Reopen(std::size_t depth)
{
    std::size_t step = depth;
    while (step > 0 && m_descriptors.At(step - 1) < 0)
        --step;
    const std::size_t checkpoint = depth - depth % kCheckpointSpacing;
    if (step <= checkpoint && checkpoint < depth) {
        if (!Reopen(checkpoint))
            return false;
        step = checkpoint + 1;
    }
    // The ancestor's descriptor is needed for the first path only; after it, any held
    // descriptor may be given up if the process runs short.
    const bool fromAncestor = step > 0;
    const int start = fromAncestor ? m_descriptors.At(step - 1) : AT_FDCWD;
    const std::size_t keep = fromAncestor ? step - 1 : DescriptorBudget::kNoDepth;
    UniqueFd folder = m_descriptors.Open(start, JoinNames(step, depth), keep);
    while (folder && step <= depth)
        folder = m_descriptors.Open(folder.Get(), JoinNames(step, depth));

    if (!folder || IdentityOfFd(folder.Get()) != m_frames[depth].id)
        return false;
    m_descriptors.Hold(depth, std::move(folder));
    return true;
}
