// SPDX-License-Identifier: GPL-2.0-or-later
// A descriptor owned by one holder and closed on every way out.
#pragma once

#include <utility>

#include <unistd.h>

// For descriptors opened only to be read, such as folders: nothing written can be lost, so a
// failing close has nothing to report. On Linux the descriptor is released even when close
// reports EINTR, so close is never repeated.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        UniqueFd taken(std::move(other));
        std::swap(m_fd, taken.m_fd); // the descriptor held so far is closed with taken
        return *this;
    }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The descriptor, or -1 when none is held.
    int Get() const { return m_fd; }
    // Gives the descriptor up to the caller, who closes it; -1 when none was held.
    int Release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
