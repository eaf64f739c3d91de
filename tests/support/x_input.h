// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers: keys, clicks and a line edit's text, sent to and read from another program's
// windows through xdotool and xclip.
#pragma once

#include "window_layout.h"

#include <optional>
#include <string>
#include <vector>

// Runs xdotool with the words; a failure to run or a nonzero exit is a fatal test failure that
// names the words and xdotool's errors.
void Xdotool(std::vector<std::string> words);

// Gives the window the keyboard and sends it keys (xdotool key names, pressed with the
// modifiers held so far released); fails as Xdotool does.
void PressKeys(const std::string &window, const std::vector<std::string> &keys);

// Clicks the first button at a point given relative to the window's client area; fails as
// Xdotool does.
void ClickAt(const std::string &window, Point point);

// The text of the line edit that has the keyboard focus in the window, read through the
// clipboard: a marker is typed at its end, all of it is copied, and the marker is taken away
// again. The marker differs on every reading, so a fresh copy is told from an old clipboard, and
// an empty field reads too. Nothing when no copy ending in the marker came within 10 seconds;
// xdotool failures fail as Xdotool does.
std::optional<std::string> ReadFocusedLineEdit(const std::string &window);

// The text of the line edit under the point, clicked into and then read as ReadFocusedLineEdit
// reads it.
std::optional<std::string> ReadLineEdit(const std::string &window, Point point);
