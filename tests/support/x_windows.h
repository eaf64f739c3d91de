// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper: one lasting connection to the X server named by DISPLAY, through which the tests
// read the window trees of the programs they start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct _XDisplay; // Xlib's Display

// One connection to the X server in DISPLAY for the whole test run, through which every look
// at the windows is taken, rather than a tool started for each look. The server must not reset
// when its last client leaves (Xvfb -noreset, as scripts/test starts it): a reset refuses the
// connections that arrive meanwhile. Windows are named by their decimal ids,
// as xdotool takes them. X errors (a window gone between being listed and being asked about)
// are passed over.
class XServer
{
public:
    // The one connection, opened on first use; see Connected.
    static XServer &Get();

    // Whether the connection could be opened; when not, every look finds nothing.
    bool Connected() const;

    // The shown windows titled exactly so, of the given process or of any; empty when there are
    // none.
    std::vector<std::string> Windows(const std::string &title,
                                     std::optional<pid_t> owner = std::nullopt);

    // Whether any window, shown or not, belongs to the process: once none does, the server has
    // finished with it.
    bool HasWindowsOf(pid_t owner);

    // The process that shows the window, as the window tells it (_NET_WM_PID); 0 if untold or
    // the window is gone.
    pid_t ProcessOf(const std::string &window);

    // Where the window stands on the screen and the size of its client area: "X,Y WxH"; empty
    // when the window is gone.
    std::string Geometry(const std::string &window);

private:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    _XDisplay *m_display = nullptr;
};
