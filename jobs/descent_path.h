// SPDX-License-Identifier: GPL-2.0-or-later
// The folders a walk has descended through, and the way back to each of them.
#pragma once

#include "descriptor_budget.h"
#include "unique_fd.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

// What tells folders apart, links followed.
struct FolderIdentity
{
    dev_t dev;
    ino_t ino;
    auto operator<=>(const FolderIdentity &) const = default;
};

FolderIdentity IdentityOf(const struct stat &st);

// The identity of the folder open on fd, or nothing when it cannot be had.
std::optional<FolderIdentity> IdentityOfFd(int fd);

// A subfolder found in a folder's listing, entered after all the entries have been examined.
struct PendingFolder
{
    std::size_t nameOffset; // in the listing's names
    FolderIdentity id;      // as the listing's entry reported it
};

// One level of the descent: a folder's listing and the subfolders still to enter.
struct DescentFrame
{
    FolderIdentity id{};
    std::vector<char> names; // every name of the listing, each ending in '\0'
    std::vector<PendingFolder> pending;
    std::size_t next = 0; // index in pending of the next subfolder to enter
    bool Done() const { return next == pending.size(); }
};

// The frames from the chosen folder down to the one being walked. Descriptors are held for a
// few of them only; the others are opened again by the names they were reached through when
// the walk comes back to them, and a frame that cannot be opened again as the same folder has
// no more subfolders to enter.
class DescentPath
{
public:
    explicit DescentPath(const std::string &root) : m_root(root) {}

    // The chosen folder; an empty holder when it cannot be opened.
    UniqueFd OpenRoot();

    std::size_t Depth() const { return m_depth; }
    DescentFrame &Top() { return m_frames[m_depth - 1]; }
    // Whether a frame on the path is the folder id.
    bool Contains(const FolderIdentity &id) const { return m_identities.count(id) != 0; }

    // Adds the folder id as the new top frame, with an empty listing, and returns it.
    DescentFrame &Push(const FolderIdentity &id);
    // Keeps fd, open on the top frame's folder, for its subfolders to be opened from.
    void Hold(UniqueFd fd);
    // Opens the top frame's next subfolder and moves past it; an empty holder when it cannot be
    // opened, or when the top frame itself cannot (then its other subfolders are passed over).
    UniqueFd OpenNext();
    // Removes the top frame, which has no subfolder left to enter.
    void Pop();

private:
    bool Reopen(std::size_t depth);
    const char *NameOf(std::size_t depth) const;
    const char *JoinNames(std::size_t &step, std::size_t depth);

    const std::string &m_root;
    std::vector<DescentFrame> m_frames; // kept beyond m_depth so their buffers are reused
    std::size_t m_depth = 0;
    std::set<FolderIdentity> m_identities; // of the frames below m_depth
    DescriptorBudget m_descriptors;
    std::string m_relative; // the names of a reopening, joined with '/'
};
