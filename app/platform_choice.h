// SPDX-License-Identifier: GPL-2.0-or-later
// The window system the program asks Qt for: X11 (Qt's xcb platform) unless the user names one.
#pragma once

#include <vector>

// The argument vector to start Qt with: argv's words followed by a null pointer. Unless the user
// names a platform, with a non-empty platformVariable (the value of QT_QPA_PLATFORM, null when
// unset) or with Qt's option "-platform NAME" (or "--platform NAME"), the words "-platform" and
// "xcb" follow the program's name, and an empty name stands in for a missing one. The words are
// argv's own and static ones, so the result must not outlive argv.
std::vector<char *> WithX11Platform(int argc, char **argv, const char *platformVariable);
