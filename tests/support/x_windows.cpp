// SPDX-License-Identifier: GPL-2.0-or-later
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window's title in UTF-8: its _NET_WM_NAME, else its WM_NAME (which holds Latin-1 or
// compound text, so a title beyond ASCII reads right only from the first).
std::string Title(Display *display, Window window)
{
    const Atom netName = ::XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = ::XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so up to 4096 bytes of the title are read.
    if (::XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                             &after, &data) == Success &&
        data != nullptr && type == utf8 && format == 8) {
        std::string title(reinterpret_cast<char *>(data), items);
        ::XFree(data);
        return title;
    }
    // A property of another type can still come back with a buffer, which has to be freed before
    // falling back to WM_NAME.
    if (data != nullptr)
        ::XFree(data);
    char *name = nullptr;
    if (::XFetchName(display, window, &name) == 0 || name == nullptr)
        return {};
    std::string title = name;
    ::XFree(name);
    return title;
}

// The process that shows the window, as the window tells it (_NET_WM_PID); 0 if untold.
pid_t ProcessOfWindow(Display *display, Window window)
{
    const Atom property = ::XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    // One item is asked for. Xlib hands 32-bit items over as longs, so the value is read through
    // an unsigned long even where that has 64 bits.
    if (::XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &data) == Success &&
        data != nullptr && format == 32 && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
    if (data != nullptr)
        ::XFree(data);
    return pid;
}

// Walks the tree below parent; a null title takes every window, shown or not.
void Collect(Display *display, Window parent, const std::string *title, std::optional<pid_t> owner,
             std::vector<std::string> &found)
{
    Window root = 0, grandParent = 0, *children = nullptr;
    unsigned count = 0;
    // A zero return means the query failed, for instance because the window has gone; its branch
    // is then left out and the walk goes on elsewhere.
    if (::XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const Window window = children[i];
        XWindowAttributes attributes;
        if (::XGetWindowAttributes(display, window, &attributes) == 0)
            continue;
        // IsViewable also requires the window's ancestors to be mapped. The title is fetched for
        // viewable windows alone, which spares the others the requests.
        const bool matches = title == nullptr || (attributes.map_state == IsViewable &&
                                                  Title(display, window) == *title);
        // Ids are kept as decimal text, the form that ProcessOf and Geometry parse again.
        if (matches && (!owner || ProcessOfWindow(display, window) == *owner))
            found.push_back(std::to_string(window));
        // Goes deeper whether or not this window matched, since a window manager may put a
        // program's window inside a frame of its own.
        Collect(display, window, title, owner, found);
    }
    if (children != nullptr)
        ::XFree(children);
}

} // namespace

XServer &XServer::Get()
{
    // Made on the first call and shared from then on, so all callers use one connection and the
    // error handler is set once.
    static XServer server;
    return server;
}

// The handler must be in place before the first request, as Xlib's default one ends the program on
// an error. It applies to the whole process, so errors on its other Xlib connections are ignored
// too. When no server can be reached, m_display stays null and the queries return empty answers.
XServer::XServer()
{
    // A window may go between being listed and being asked about; that is no failure.
    ::XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    m_display = ::XOpenDisplay(nullptr);
}

XServer::~XServer()
{
    if (m_display != nullptr)
        ::XCloseDisplay(m_display);
}

bool XServer::Connected() const
{
    return m_display != nullptr;
}

// Finds viewable windows whose title equals the given one exactly, at any depth below the root; a
// window comes before those inside it.
std::vector<std::string> XServer::Windows(const std::string &title, std::optional<pid_t> owner)
{
    Display *display = m_display;
    std::vector<std::string> found;
    if (display != nullptr)
        Collect(display, DefaultRootWindow(display), &title, owner, found);
    return found;
}

// The null title lets unmapped windows count as well, so a process that has merely hidden its
// windows still has some.
bool XServer::HasWindowsOf(pid_t owner)
{
    Display *display = m_display;
    std::vector<std::string> found;
    if (display != nullptr)
        Collect(display, DefaultRootWindow(display), nullptr, owner, found);
    return !found.empty();
}

pid_t XServer::ProcessOf(const std::string &window)
{
    Display *display = m_display;
    // The id is parsed only when there is a connection; text that is not a number makes stoul
    // throw.
    return display == nullptr ? 0
                              : ProcessOfWindow(display, static_cast<Window>(std::stoul(window)));
}

std::string XServer::Geometry(const std::string &window)
{
    Display *display = m_display;
    const Window id = static_cast<Window>(std::stoul(window));
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root instead. A window at 332, 178
    // sized 439 by 316 gives "332,178 439x316".
    if (display == nullptr || ::XGetWindowAttributes(display, id, &attributes) == 0 ||
        !::XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(attributes.width) +
           "x" + std::to_string(attributes.height);
}
