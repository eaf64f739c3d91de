// SPDX-License-Identifier: GPL-2.0-or-later
#include "x_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Hands take the property's items and their count when the window has the property of that type
// (any, given AnyPropertyType) in items of that format; Xlib hands 32-bit items as longs.
template <typename Take>
void ReadProperty(unsigned long window, const std::string &name, Atom type, int format, Take take)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    Atom typeRead = None;
    int formatRead = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name.c_str(), False), 0, 1 << 24,
                           False, type, &typeRead, &formatRead, &count, &left, &data) == Success &&
        data != nullptr) {
        if (formatRead == format)
            take(data, count);
        XFree(data);
    }
    XCloseDisplay(display);
}

} // namespace

std::vector<unsigned long> CardinalProperty(unsigned long window, const std::string &name)
{
    std::vector<unsigned long> items;
    ReadProperty(window, name, XA_CARDINAL, 32, [&items](unsigned char *data, unsigned long count) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        items.assign(values, values + count);
    });
    return items;
}

std::string TextProperty(unsigned long window, const std::string &name)
{
    std::string text;
    ReadProperty(window, name, AnyPropertyType, 8,
                 [&text](unsigned char *data, unsigned long count) {
                     text.assign(reinterpret_cast<const char *>(data), count);
                 });
    return text;
}
