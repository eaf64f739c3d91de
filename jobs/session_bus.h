// SPDX-License-Identifier: GPL-2.0-or-later
// Connecting to the user's session bus without starting one.
#pragma once

#include <optional>
#include <string>

// While it is held, libdbus finds a bus the user has or none: when neither
// DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus names one, DBUS_SESSION_BUS_ADDRESS names an
// address where no bus can be. From End(), or its destruction, the variable is as it was before,
// whatever libdbus did to it meanwhile.
class NoBusStarted
{
public:
    NoBusStarted();
    ~NoBusStarted();
    NoBusStarted(const NoBusStarted &) = delete;
    NoBusStarted &operator=(const NoBusStarted &) = delete;

    void End();

private:
    bool m_held = false;
    std::optional<std::string> m_before;
};
