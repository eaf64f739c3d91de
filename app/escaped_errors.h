// SPDX-License-Identifier: GPL-2.0-or-later
// Errors that escape the program's code where Qt calls it. Qt is built without exceptions: an
// exception that unwinds through its frames (a signal's delivery, an event's dispatch) ends the
// program where the architecture keeps no unwind tables for them, as on Debian's armhf. So each
// place where Qt calls the program's code (a handler's binding, a slot, an event filter, a
// dialog's override) runs its body through CatchEscapedErrors, and nothing goes past it.
#pragma once

#include <exception>
#include <functional>

// Runs body and lets no exception out: one that escapes it is reported in the application's
// error box, which returns after OK, or, while a CreationErrors is held, kept for it.
void CatchEscapedErrors(const std::function<void()> &body) noexcept;

// As above, for a body that returns a value; fallback is returned when an error escaped it.
template <typename Value, typename Body> Value CatchEscapedErrors(Value fallback, Body &&body)
{
    CatchEscapedErrors([&] { fallback = body(); });
    return fallback;
}

// While it is held, the creation of the window is under way: an error that escapes a handler
// ends the creation rather than being reported there, so the first one is kept and Rethrow
// throws it again past Qt's frames. Creations do not nest.
class CreationErrors
{
public:
    CreationErrors();
    ~CreationErrors();
    CreationErrors(const CreationErrors &) = delete;
    CreationErrors &operator=(const CreationErrors &) = delete;

    // Throws the first error kept since the creation began; returns when there was none.
    void Rethrow();

private:
    friend void CatchEscapedErrors(const std::function<void()> &body) noexcept;
    std::exception_ptr m_first;
};
