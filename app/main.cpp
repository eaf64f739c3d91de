// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform_choice.h"
#include "quillpress_application.h"
#include "session_bus.h"

#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    // Qt keeps the argument vector and its count for the application's whole life and takes its
    // own options out of them, so both outlive the application.
    std::vector<char *> arguments = WithX11Platform(argc, argv, std::getenv("QT_QPA_PLATFORM"));
    int count = static_cast<int>(arguments.size()) - 1;
    // Held while the application is built: Qt's X11 platform services (Qt 6.8, Debian 13) and its
    // accessibility bridge ask for the session bus there, and none is to be started for them.
    NoBusStarted noBus;
    QuillpressApplication application(count, arguments.data());
    noBus.End();
    return application.Run();
}
