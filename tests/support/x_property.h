// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper: a property of an X window as the window manager reads it, through a connection of
// its own to the X server in DISPLAY.
#pragma once

#include <string>
#include <vector>

// The items of the window's property of type CARDINAL (32-bit items, such as _NET_WM_ICON);
// empty when the window has no such property or the server cannot be reached.
std::vector<unsigned long> CardinalProperty(unsigned long window, const std::string &name);

// The bytes of the window's property of 8-bit items, whatever its type (UTF8_STRING, STRING),
// such as _NET_WM_NAME; empty when the window has no such property or the server cannot be
// reached.
std::string TextProperty(unsigned long window, const std::string &name);
