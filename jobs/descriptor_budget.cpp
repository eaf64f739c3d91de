// SPDX-License-Identifier: GPL-2.0-or-later
#include "descriptor_budget.h"

#include "retry_on_interrupt.h"

#include <cerrno>

#include <fcntl.h>

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Enough for the walk to return to the folders just above it without opening them again.
constexpr std::size_t kMaxHeld = 8;

} // namespace

DescriptorBudget::DescriptorBudget() : m_limit(kMaxHeld)
{
    // One over the limit for a moment, until Hold closes the shallowest.
    m_held.reserve(kMaxHeld + 1);
}

UniqueFd DescriptorBudget::Open(int base, const char *name, std::size_t keep)
{
    for (;;) {
        UniqueFd fd(RetryOnInterrupt([&] { return ::openat(base, name, kOpenFlags); }));
        if (fd || (errno != EMFILE && errno != ENFILE))
            return fd;
        if (!CloseShallowest(keep))
            return fd;
        // Hold no more than now fit, so that the limit is not run into at every folder.
        m_limit = m_held.empty() ? 1 : m_held.size();
    }
}

void DescriptorBudget::Hold(std::size_t depth, UniqueFd fd)
{
    m_held.push_back({depth, std::move(fd)});
    while (m_held.size() > m_limit && CloseShallowest(depth)) {
    }
}

int DescriptorBudget::At(std::size_t depth) const
{
    for (const Held &held : m_held) {
        if (held.depth == depth)
            return held.fd.Get();
    }
    return -1;
}

void DescriptorBudget::Close(std::size_t depth)
{
    for (Held &held : m_held) {
        if (held.depth == depth) {
            std::swap(held, m_held.back());
            m_held.pop_back();
            return;
        }
    }
}

bool DescriptorBudget::CloseShallowest(std::size_t keep)
{
    std::size_t shallowest = kNoDepth;
    for (const Held &held : m_held) {
        if (held.depth != keep && held.depth < shallowest)
            shallowest = held.depth;
    }
    if (shallowest == kNoDepth)
        return false;
    Close(shallowest);
    return true;
}
