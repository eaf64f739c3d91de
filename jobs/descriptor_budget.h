// SPDX-License-Identifier: GPL-2.0-or-later
// The folder descriptors a walk holds while it descends, kept to a few.
#pragma once

#include "unique_fd.h"

#include <cstddef>
#include <vector>

// Holds descriptors of folders by their depth in the walk. No more than a few are held at once:
// past that, and whenever the process runs out of descriptors, the shallowest are closed, since
// the walk returns to them last. A folder whose descriptor was closed must be opened again.
class DescriptorBudget
{
public:
    static constexpr std::size_t kNoDepth = static_cast<std::size_t>(-1);

    DescriptorBudget();

    // Opens the folder name relative to base (a held descriptor, or AT_FDCWD); an empty holder
    // when it cannot be opened. When the process is out of descriptors, held ones other than
    // the one at keep are closed until the open succeeds, and no more than then fit are held
    // from now on; when none is left to close, the open fails.
    UniqueFd Open(int base, const char *name, std::size_t keep = kNoDepth);

    // Holds fd for the folder at depth, closing the shallowest others held over the limit.
    void Hold(std::size_t depth, UniqueFd fd);

    // The descriptor held for the folder at depth, or -1.
    int At(std::size_t depth) const;

    // Closes the descriptor held for the folder at depth, if any.
    void Close(std::size_t depth);

private:
    struct Held
    {
        std::size_t depth;
        UniqueFd fd;
    };

    bool CloseShallowest(std::size_t keep);

    std::vector<Held> m_held; // in no order
    std::size_t m_limit;
};
