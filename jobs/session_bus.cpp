// SPDX-License-Identifier: GPL-2.0-or-later
#include "session_bus.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

// Without an address libdbus starts a bus through X11 (dbus-launch), which outlives the program
// and records itself under $HOME/.dbus. With no bus of the user's there is no screen reader to
// reach either, so a connection that fails at once loses nothing.

namespace {

const char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// /dev/null is no socket: a connection to it fails at once.
const char kNoBus[] = "unix:path=/dev/null";

// libdbus takes $XDG_RUNTIME_DIR/bus when it is a socket of this user's.
bool RuntimeFolderHasABus()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status;
    return ::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::getuid();
}

} // namespace

NoBusStarted::NoBusStarted()
{
    const char *given = std::getenv(kAddressVariable);
    if (given != nullptr && *given != '\0')
        return;
    m_held = true;
    if (given != nullptr)
        m_before = given;
    if (!RuntimeFolderHasABus())
        ::setenv(kAddressVariable, kNoBus, 1);
}

NoBusStarted::~NoBusStarted()
{
    End();
}

void NoBusStarted::End()
{
    if (!m_held)
        return;
    m_held = false;
    // libdbus sets the variable itself when it found the bus in the runtime folder; the shell and
    // the terminal get the environment as it was.
    if (m_before)
        ::setenv(kAddressVariable, m_before->c_str(), 1);
    else
        ::unsetenv(kAddressVariable);
}
