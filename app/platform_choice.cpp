// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform_choice.h"

#include <cstring>

// The window opens at a fixed place on the screen, which a Wayland compositor does not let a
// client choose, and the terminal runs on X11 beside it; yet Qt 6.4 tries its Wayland platform
// first whenever WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland" (outside GNOME). Qt 6.4
// has no call that chooses the platform other than QT_QPA_PLATFORM and the -platform option. The
// variable is not set, because the shell and the terminal are to run with the environment the
// program was started with; the option is given in the argument vector Qt reads instead.
//
// Qt 6.4 reads the option as one word "-platform" or "--platform" followed by the name as the next
// word; a joined "-platform=NAME" is no option of Qt's and names nothing.

namespace {

char g_platformOption[] = "-platform";
char g_x11Platform[] = "xcb";
char g_noProgramName[] = "";

bool NamesPlatform(int argc, char **argv, const char *platformVariable)
{
    if (platformVariable != nullptr && *platformVariable != '\0')
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<char *> WithX11Platform(int argc, char **argv, const char *platformVariable)
{
    std::vector<char *> arguments(argv, argv + argc);
    if (!NamesPlatform(argc, argv, platformVariable)) {
        if (arguments.empty())
            arguments.push_back(g_noProgramName);
        arguments.insert(arguments.begin() + 1, {g_platformOption, g_x11Platform});
    }
    arguments.push_back(nullptr);
    return arguments;
}
