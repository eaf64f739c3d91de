// SPDX-License-Identifier: GPL-2.0-or-later
// Repeating a system call that a signal interrupted.
#pragma once

#include <cerrno>

// Makes the call again while it fails with EINTR; returns its last result, with errno as that
// call left it. For calls that report failure with a negative result.
template <typename Call> auto RetryOnInterrupt(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}
