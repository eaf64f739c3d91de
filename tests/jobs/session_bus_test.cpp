// SPDX-License-Identifier: GPL-2.0-or-later
// The session bus address that libdbus sees while the accessibility bridge connects, and the
// environment afterwards.
#include "session_bus.h"

#include "environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What connect sees when the bridge finds no bus of the user's.
const char kNoBus[] = "unix:path=/dev/null";

struct BusCase
{
    std::string Name;
    std::optional<std::string> Address; // DBUS_SESSION_BUS_ADDRESS; nothing: unset
    bool RuntimeBus;                    // a socket "bus" in XDG_RUNTIME_DIR
    std::optional<std::string> Seen;    // the address while connecting
};

void PrintTo(const BusCase &c, std::ostream *out)
{
    *out << c.Name;
}

// A listening socket at path while the object lives.
class Listening
{
public:
    explicit Listening(const std::string &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    ~Listening() { ::close(m_fd); }

private:
    int m_fd;
};

class SessionBusTest : public ::testing::TestWithParam<BusCase>
{
protected:
    TempDir m_runtime;
};

TEST_P(SessionBusTest, AddressWhileConnectingAndTheEnvironmentAfter)
{
    const BusCase &c = GetParam();
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.Address);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", m_runtime.Path());
    std::optional<Listening> bus;
    if (c.RuntimeBus)
        bus.emplace(m_runtime / "bus");
    const std::vector<std::string> before = EnvironmentWithout();

    std::optional<std::string> seen;
    {
        NoBusStarted noBus;
        seen = Variable("DBUS_SESSION_BUS_ADDRESS");
        // As libdbus does when it takes the bus in the runtime folder.
        if (c.RuntimeBus)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=found", 1);
    }
    EXPECT_EQ(seen, c.Seen);
    EXPECT_EQ(EnvironmentWithout(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionBusTest,
    ::testing::Values(BusCase{"NoneGiven", std::nullopt, false, kNoBus},
                      BusCase{"EmptyCountsAsNone", "", false, kNoBus},
                      BusCase{"GivenAddressKept", "unix:path=/run/x", false, "unix:path=/run/x"},
                      BusCase{"BusInTheRuntimeFolderTaken", std::nullopt, true, std::nullopt}),
    [](const auto &info) { return info.param.Name; });

} // namespace
