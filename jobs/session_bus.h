// SPDX-License-Identifier: GPL-2.0-or-later
// Connecting to the user's session bus without starting one.
#pragma once

#include <functional>

// Runs connect, in which a library connects to the session bus, so that libdbus finds a bus the
// user has or none: when neither DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus names one,
// DBUS_SESSION_BUS_ADDRESS names an address where no bus can be for as long as connect runs.
// Afterwards the variable is as it was before, whatever libdbus did to it.
void ConnectWithoutStartingABus(const std::function<void()> &connect);
