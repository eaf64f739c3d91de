// SPDX-License-Identifier: GPL-2.0-or-later
#include "x_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::vector<unsigned long> CardinalProperty(unsigned long window, const std::string &name)
{
    std::vector<unsigned long> items;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return items;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name.c_str(), False), 0, 1 << 24,
                           False, XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items as longs.
        if (format == 32) {
            const auto *values = reinterpret_cast<const unsigned long *>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    XCloseDisplay(display);
    return items;
}
