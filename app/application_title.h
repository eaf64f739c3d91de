// SPDX-License-Identifier: GPL-2.0-or-later
// The application's title, which the program never sets: the title of every box it shows.
#pragma once

#include <QString>

// The executable's file name without its extension; empty when the executable's path is unknown.
QString ApplicationTitle();
