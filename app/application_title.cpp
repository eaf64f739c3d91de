// SPDX-License-Identifier: GPL-2.0-or-later
#include "application_title.h"

#include "executable_path.h"

// Reads the executable's path at each call and decodes it as UTF-8.
QString ApplicationTitle()
{
    return QString::fromStdString(FileNameWithoutExtension(ExecutablePath()));
}
