// SPDX-License-Identifier: GPL-2.0-or-later
// The session bus address that libdbus sees while the accessibility bridge connects, and the
// environment afterwards.
#include "session_bus.h"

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

extern char **environ;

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

std::vector<std::string> Environment()
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::optional<std::string> Variable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char *name, const std::optional<std::string> &value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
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
    void TearDown() override
    {
        Restore("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
        Restore("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    TempDir m_runtime;
    const std::optional<std::string> m_savedAddress = Variable("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> m_savedRuntime = Variable("XDG_RUNTIME_DIR");
};

TEST_P(SessionBusTest, AddressWhileConnectingAndTheEnvironmentAfter)
{
    const BusCase &c = GetParam();
    Restore("DBUS_SESSION_BUS_ADDRESS", c.Address);
    ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    std::optional<Listening> bus;
    if (c.RuntimeBus)
        bus.emplace(m_runtime / "bus");
    const std::vector<std::string> before = Environment();

    std::optional<std::string> seen;
    {
        NoBusStarted noBus;
        seen = Variable("DBUS_SESSION_BUS_ADDRESS");
        // As libdbus does when it takes the bus in the runtime folder.
        if (c.RuntimeBus)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=found", 1);
    }
    EXPECT_EQ(seen, c.Seen);
    EXPECT_EQ(Environment(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionBusTest,
    ::testing::Values(BusCase{"NoneGiven", std::nullopt, false, kNoBus},
                      BusCase{"EmptyCountsAsNone", "", false, kNoBus},
                      BusCase{"GivenAddressKept", "unix:path=/run/x", false, "unix:path=/run/x"},
                      BusCase{"BusInTheRuntimeFolderTaken", std::nullopt, true, std::nullopt}),
    [](const auto &info) { return info.param.Name; });

} // namespace
