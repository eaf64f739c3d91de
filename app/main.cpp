// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform_choice.h"
#include "quillpress_application.h"
#include "runtime_folder.h"
#include "session_bus.h"

#include <QAccessible>

#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    // Qt keeps the argument vector and its count for the application's whole life and takes its
    // own options out of them, so both outlive the application.
    std::vector<char *> arguments = WithX11Platform(argc, argv, std::getenv("QT_QPA_PLATFORM"));
    int count = static_cast<int>(arguments.size()) - 1;
    // No session bus is to be started for the program: one started through X11 would outlive
    // it. Two parts of Qt connect to the bus once, when first asked: its X11 platform services
    // (Qt 6.8, Debian 13) while the application is built, and its accessibility bridge when
    // first asked whether it is active, which is asked here before the window is built. Both
    // happen while NoBusStarted is held, which lets them find the user's bus or none; with the
    // user's bus, screen readers reach the window as before. The shell and the terminal get
    // the environment as it was. Qt 6.4 also wants a runtime folder while the application is
    // built, and would make one and leave it where the session gives none.
    RuntimeFolderHeld runtime;
    NoBusStarted noBus;
    QuillpressApplication application(count, arguments.data());
    QAccessible::isActive();
    noBus.End();
    runtime.End();
    return application.Run();
}
