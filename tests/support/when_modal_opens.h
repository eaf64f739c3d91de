// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers for the window's tests: answering the next modal window, and a bound on how long
// any modal window may stay open.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;

// While the object lives, runs action once on the next modal window (dialog or message box) as
// soon as it is open; the action must close it.
class WhenModalOpens
{
public:
    explicit WhenModalOpens(std::function<void(QWidget *)> action);
    ~WhenModalOpens();
    WhenModalOpens(const WhenModalOpens &) = delete;
    WhenModalOpens &operator=(const WhenModalOpens &) = delete;

private:
    QTimer *m_poll;
};

// While the object lives, a modal window that stays open longer than bound would hold the test
// until its time limit: a dialog that does not close when answered, or a box that a handler
// showed where no test answers it. Such a window is reported, named, as a failure of the row
// that is running, and it is closed (and first any modal window above it, each named in a
// warning) so that the test goes on. An answered dialog or box closes at once, so the bound is
// short. Closing a window answers it: the error box ends the program, which its runner then
// sees end before its totals.
class ModalWindowBound
{
public:
    using Report = std::function<void(const QString &)>;
    static constexpr std::chrono::seconds kDefaultBound{2};

    // The report is a failure of the running row unless another is given.
    explicit ModalWindowBound(std::chrono::seconds bound = kDefaultBound, Report report = nullptr);
    ~ModalWindowBound();
    ModalWindowBound(const ModalWindowBound &) = delete;
    ModalWindowBound &operator=(const ModalWindowBound &) = delete;

private:
    void Poll();

    std::chrono::seconds m_bound;
    Report m_report;
    QTimer *m_poll;
    QPointer<QWidget> m_modal; // the modal window open longest, while it is open
    std::chrono::steady_clock::time_point m_deadline;
    bool m_failed = false;
};
