// SPDX-License-Identifier: GPL-2.0-or-later
// The program started as a process of its own on a Wayland desktop: a headless Weston of the
// test's own beside the X server in DISPLAY, with the variables such a session sets. The window
// goes to the X server unless the user names another platform.
#include "environment.h"
#include "started_program.h"
#include "temp_dir.h"
#include "wait_until.h"
#include "window_layout.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// The request of a Wayland client that titles its window as the program does; the compositor's
// protocol log shows it once the window is made on Wayland.
const std::string kTitleRequest = "set_title(\"Quillpress\")";

// What a Wayland session tells its programs, and what would tell Qt otherwise.
const std::vector<std::string> kSessionVariables = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                                    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                                                    "XDG_SESSION_DESKTOP"};

// A headless Weston listening in a runtime folder of its own, libwayland's log of every request
// of its clients (WAYLAND_DEBUG=server) in its errors file. Stopped, and killed if it does not
// end, when the object goes.
class Compositor
{
public:
    Compositor()
    {
        ::chmod(m_dir.Path().c_str(), 0700);
        std::vector<std::string> names = kSessionVariables;
        names.push_back("XDG_RUNTIME_DIR");
        std::vector<std::string> environment = EnvironmentWithout(names);
        environment.push_back("XDG_RUNTIME_DIR=" + m_dir.Path());
        environment.push_back("WAYLAND_DEBUG=server");
        m_weston.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                                  "--socket=" + kSocketName, "--no-config",
                                                  "--idle-time=0"},
                         environment, m_dir / "weston-output.txt", m_dir / "weston-errors.txt");
        WaitUntil([this] {
            return std::filesystem::exists(Socket()) || !m_weston->Started() ||
                   m_weston->ExitStatus();
        });
    }

    ~Compositor()
    {
        if (m_weston->Started() && !m_weston->ExitStatus()) {
            ::kill(m_weston->Pid(), SIGTERM);
            m_weston->WaitForExit(5s);
        }
    }

    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

    // Whether Weston runs and listens.
    bool Ready() { return !m_weston->ExitStatus() && std::filesystem::exists(Socket()); }

    // The socket's whole path, as WAYLAND_DISPLAY may give it.
    std::string Socket() const { return m_dir / kSocketName; }

    // What Weston has written to its errors so far: its messages and the protocol log.
    std::string Log() const { return ReadFile(m_dir / "weston-errors.txt"); }

private:
    inline static const std::string kSocketName = "wayland-test";
    TempDir m_dir;
    std::optional<Process> m_weston;
};

// The program copied into a temporary folder and started with the options, on the compositor's
// Wayland desktop, QT_QPA_PLATFORM set only if a value is given. Killed when the object goes,
// and its end waited for until the X server has no window of it left.
class DesktopProgram
{
public:
    DesktopProgram(const Compositor &compositor, const std::vector<std::string> &options,
                   const std::optional<std::string> &platformVariable)
    {
        const std::string copy = m_dir / "qp-desktop";
        std::filesystem::copy_file(QUILLPRESS_EXECUTABLE, copy);
        std::vector<std::string> words = {copy};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<std::string> environment =
            Without(ProgramEnvironment(m_dir), kSessionVariables);
        environment.push_back("XDG_SESSION_TYPE=wayland");
        environment.push_back("WAYLAND_DISPLAY=" + compositor.Socket());
        if (platformVariable)
            environment.push_back("QT_QPA_PLATFORM=" + *platformVariable);
        m_process.emplace(words, environment, m_dir / "stdout.txt", m_dir / "stderr.txt");
    }

    ~DesktopProgram()
    {
        const pid_t pid = m_process->Pid();
        m_process.reset();
        if (pid > 0)
            WaitUntil([pid] { return !XServer::Get().HasWindowsOf(pid); }, 5s);
    }

    DesktopProgram(const DesktopProgram &) = delete;
    DesktopProgram &operator=(const DesktopProgram &) = delete;

    Process &Running() { return *m_process; }
    std::string Errors() const { return ReadFile(m_dir / "stderr.txt"); }

private:
    TempDir m_dir;
    std::optional<Process> m_process;
};

enum class Shown { OnX11, OnWayland };

struct PlatformCase
{
    const char *Name;
    std::vector<std::string> Options;
    std::optional<std::string> PlatformVariable; // nothing: QT_QPA_PLATFORM unset
    Shown Expected;
};

void PrintTo(const PlatformCase &c, std::ostream *out)
{
    *out << c.Name;
}

class WaylandDesktopTest : public testing::TestWithParam<PlatformCase>
{
};

TEST_P(WaylandDesktopTest, ShowsTheWindowOnX11UnlessThePlatformIsNamed)
{
    ASSERT_TRUE(XServer::Get().Connected()) << "no X server in DISPLAY";
    const PlatformCase &c = GetParam();
    Compositor compositor;
    ASSERT_TRUE(compositor.Ready()) << "Weston did not start\n" << compositor.Log();
    DesktopProgram program(compositor, c.Options, c.PlatformVariable);
    ASSERT_TRUE(program.Running().Started());
    const pid_t pid = program.Running().Pid();

    if (c.Expected == Shown::OnX11) {
        std::vector<std::string> found;
        WaitUntil(
            [&] {
                return !(found = XServer::Get().Windows("Quillpress", pid)).empty() ||
                       program.Running().ExitStatus();
            },
            20s);
        ASSERT_FALSE(found.empty()) << "no X window titled Quillpress\n" << program.Errors();
        const std::string geometry = XServer::Get().Geometry(found.front());
        const std::string place =
            std::to_string(kWindowPlace.X) + "," + std::to_string(kWindowPlace.Y) + " ";
        EXPECT_TRUE(geometry.starts_with(place)) << geometry;
        EXPECT_EQ(compositor.Log().find(kTitleRequest), std::string::npos)
            << "the window was made on Wayland too";
    } else {
        const bool titled = WaitUntil(
            [&] {
                return compositor.Log().find(kTitleRequest) != std::string::npos ||
                       program.Running().ExitStatus();
            },
            20s);
        ASSERT_TRUE(titled) << "no Wayland window titled Quillpress\n" << program.Errors();
        EXPECT_FALSE(program.Running().ExitStatus().has_value()) << program.Errors();
        EXPECT_FALSE(XServer::Get().HasWindowsOf(pid)) << "the program has an X window";
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaylandDesktop, WaylandDesktopTest,
    testing::Values(PlatformCase{"NothingNamed", {}, std::nullopt, Shown::OnX11},
                    PlatformCase{"VariableNamesWayland", {}, "wayland", Shown::OnWayland},
                    PlatformCase{"OptionNamesWayland",
                                 {"-platform", "wayland"},
                                 std::nullopt,
                                 Shown::OnWayland}),
    [](const testing::TestParamInfo<PlatformCase> &info) { return std::string(info.param.Name); });

} // namespace
