// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper for the window's tests: answering the next modal window, with a bound on how long
// it may stay open once answered.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;

// While the object lives, runs action once on the next modal window (dialog or message box) as
// soon as it is open; the action must close it. A modal window still open `bound` after its
// action ran would hold the test until its time limit: it is a failure of the current row, named
// with the window, and the window is closed (and any modal window above it) so that the test
// goes on. An answered dialog or box closes at once, so the bound is short.
class WhenModalOpens
{
public:
    explicit WhenModalOpens(std::function<void(QWidget *)> action,
                            std::chrono::seconds bound = std::chrono::seconds(2));
    ~WhenModalOpens();
    WhenModalOpens(const WhenModalOpens &) = delete;
    WhenModalOpens &operator=(const WhenModalOpens &) = delete;

private:
    void Poll();

    std::function<void(QWidget *)> m_action;
    std::chrono::seconds m_bound;
    QTimer *m_poll;
    bool m_answered = false;
    QPointer<QWidget> m_modal;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_failed = false;
};
