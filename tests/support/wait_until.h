// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper: polling a condition until it holds or a time bound has passed.
#pragma once

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

// Polls done() every 20 ms until it holds or the timeout has passed; returns its last answer, so
// false means it still did not hold at the end.
template <typename Condition>
bool WaitUntil(Condition done, Clock::duration timeout = std::chrono::seconds(15))
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
