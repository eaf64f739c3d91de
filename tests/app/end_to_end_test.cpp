// SPDX-License-Identifier: GPL-2.0-or-later
// A whole image build: the program started from a copy in a temporary folder and driven from
// outside through the X server, the real xterm and the real mkisofs, the image read back with
// isoinfo.
#include "process_table.h"
#include "started_program.h"
#include "temp_dir.h"
#include "tool_output.h"
#include "window_layout.h"
#include "x_input.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// The processes whose command line holds the text.
std::vector<pid_t> ProcessesMentioning(const std::string &text)
{
    std::vector<pid_t> found;
    for (const pid_t pid : ProcessIds()) {
        if (CommandLineOf(pid).find(text) != std::string::npos)
            found.push_back(pid);
    }
    return found;
}

// The processes that have not ended yet among the children of parent with the given name.
int LiveChildrenNamed(pid_t parent, const std::string &name)
{
    int count = 0;
    for (const pid_t pid : ProcessIds()) {
        const std::optional<ProcessInfo> info = InfoOf(pid);
        if (info && info->Parent == parent && info->Name == name && info->State != 'Z')
            ++count;
    }
    return count;
}

// The shown terminals titled "Burn ISO" that build the image: their command line names it.
std::vector<std::string> TerminalsBuilding(const std::string &image)
{
    std::vector<std::string> terminals;
    const std::vector<pid_t> builders = ProcessesMentioning(image);
    for (const std::string &window : XServer::Get().Windows("Burn ISO")) {
        if (std::find(builders.begin(), builders.end(), XServer::Get().ProcessOf(window)) !=
            builders.end())
            terminals.push_back(window);
    }
    return terminals;
}

// Presses Make ISO in the window and returns the terminals titled Burn ISO that build image,
// once there is one or after 20 seconds.
std::vector<std::string> PressMakeIso(const std::string &window, const std::string &image)
{
    ClickAt(window, PointIn("Button3"));
    std::vector<std::string> terminals;
    WaitUntil([&] { return !(terminals = TerminalsBuilding(image)).empty(); }, 20s);
    return terminals;
}

// Clicks into the named line edit, selects what it holds, and types text in its place.
void TypeInto(const std::string &window, const std::string &field, const std::string &text)
{
    ClickAt(window, PointIn(field));
    PressKeys(window, {"ctrl+a"});
    Xdotool({"type", "--clearmodifiers", "--delay", "10", text});
}

// Types text into the name field of a file dialog of the program, in place of what it holds,
// and presses Return once the field holds exactly that text.
void TypeIntoDialog(const std::string &dialog, const std::string &text)
{
    PressKeys(dialog, {"ctrl+a"});
    Xdotool({"type", "--clearmodifiers", "--delay", "10", text});
    std::optional<std::string> held;
    ASSERT_TRUE(WaitUntil([&] { return (held = ReadFocusedLineEdit(dialog)) == text; }, 20s))
        << "the dialog's name field held " << testing::PrintToString(held) << ", not " << text;
    PressKeys(dialog, {"Return"});
}

// Bytes that do not repeat and compress poorly, the same on every run.
std::string MadeUpBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(EndToEndTest, MakeIsoBuildsTheImageInAHeldTerminalAndTheWindowWaitsForIt)
{
    XServer &server = XServer::Get();
    ASSERT_TRUE(server.Connected()) << "no X server in DISPLAY";
    StartedProgram program(QUILLPRESS_EXECUTABLE, "qp-e2e.bin");
    const TempDir &dir = program.Dir();
    const std::string source = dir / "source";
    const std::string image = dir / "image.iso";
    // Longer than the 64 characters of plain Joliet: kept whole only with the long names.
    const std::string longName =
        "a file name longer than plain Joliet allows, kept whole by the long names.txt";
    const std::string big = MadeUpBytes(1536 * 1024);
    MakeDir(source);
    MakeDir(source + "/docs");
    WriteFile(source + "/docs/notes.txt", "notes\n");
    WriteFile(source + "/" + longName, "long\n");
    WriteFile(source + "/big.bin", big);

    program.Start();
    const std::string window = program.WaitForWindow("Quillpress");
    ASSERT_FALSE(window.empty()) << "no window titled Quillpress\n" << program.Errors();
    const pid_t pid = program.Running().Pid();

    TypeInto(window, "Edit1", source);
    TypeInto(window, "Edit2", image);
    TypeInto(window, "Edit3", "QP_E2E_LABEL");
    ClickAt(window, PointIn("option2"));

    const std::vector<std::string> terminals = PressMakeIso(window, image);
    ASSERT_EQ(terminals.size(), 1u) << "no terminal titled Burn ISO builds the image\n"
                                    << program.Errors();
    // It is the program's grandchild, through the shell.
    const pid_t terminalPid = server.ProcessOf(terminals.front());
    const ProcessInfo terminal = InfoOf(terminalPid).value_or(ProcessInfo{});
    const ProcessInfo shell = InfoOf(terminal.Parent).value_or(ProcessInfo{});
    EXPECT_EQ(terminal.Name, "xterm");
    EXPECT_EQ(shell.Name, "sh");
    EXPECT_EQ(shell.Parent, pid) << "the shell that runs the terminal is not the program's child";

    // mkisofs has made the image once the file is there and mkisofs is gone; the terminal holds.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::exists(image) && LiveChildrenNamed(terminalPid, "mkisofs") == 0;
        },
        60s))
        << "mkisofs did not finish";
    EXPECT_EQ(TerminalsBuilding(image), terminals) << "the terminal did not stay open";

    // While the terminal is open the click handler has not returned: a click on "About" waits
    // in the queue, and nothing else starts.
    ClickAt(window, PointIn("Button5"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(program.Windows("qp-e2e").empty())
        << "the window answered while the terminal was open";
    EXPECT_FALSE(program.Running().ExitStatus().has_value());
    EXPECT_EQ(TerminalsBuilding(image).size(), 1u);

    // The terminal ends on SIGTERM; then the handler returns and the waiting click is handled:
    // the About box, titled with the copy's name without its extension.
    ASSERT_EQ(::kill(terminalPid, SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return TerminalsBuilding(image).empty(); }))
        << "the terminal stayed";
    const std::string about = program.WaitForWindow("qp-e2e");
    ASSERT_FALSE(about.empty()) << "the waiting click on About was not handled";
    PressKeys(about, {"Return"});
    EXPECT_TRUE(WaitUntil([&] { return program.Windows("qp-e2e").empty(); }));
    EXPECT_EQ(ReadLineEdit(window, PointIn("Edit3")), std::optional<std::string>("QP_E2E_LABEL"));

    const std::string description = RunTool({"isoinfo", "-d", "-i", image}).Text;
    EXPECT_NE(description.find("Volume id: QP_E2E_LABEL\n"), std::string::npos) << description;
    EXPECT_NE(description.find("Joliet with UCS level"), std::string::npos) << description;
    EXPECT_NE(description.find("Rock Ridge signatures version"), std::string::npos) << description;
    const std::string bytes = ReadFile(image);
    EXPECT_TRUE(bytes.find("NSR02") != std::string::npos ||
                bytes.find("NSR03") != std::string::npos)
        << "no UDF descriptor in the image";

    const std::vector<std::string> names =
        Lines(RunTool({"isoinfo", "-J", "-f", "-i", image}).Text);
    for (const std::string &name :
         std::vector<std::string>{"/big.bin", "/docs/notes.txt", "/" + longName})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " missing from " << testing::PrintToString(names);
    EXPECT_TRUE(RunTool({"isoinfo", "-J", "-x", "/big.bin", "-i", image}).Text == big)
        << "big.bin differs in the image";

    PressKeys(window, {"alt+c"});
    EXPECT_EQ(program.Running().WaitForExit(), std::optional<int>(0)) << program.Errors();
    EXPECT_EQ(program.Output(), "");
}

// A session without a bus: a desktop's runtime folder that holds none, or, in a bare X session
// or over ssh -X, no runtime folder at all.
struct SessionCase
{
    const char *Name;
    bool RuntimeFolder; // XDG_RUNTIME_DIR names an empty folder; otherwise it is not set
};

void PrintTo(const SessionCase &c, std::ostream *out)
{
    *out << c.Name;
}

class WithoutASessionBusTest : public testing::TestWithParam<SessionCase>
{
};

TEST_P(WithoutASessionBusTest, ARunLeavesNoProcessNoFileAndNoWarning)
{
    const SessionCase &c = GetParam();
    XServer &server = XServer::Get();
    ASSERT_TRUE(server.Connected()) << "no X server in DISPLAY";
    // libdbus would take a bus that an earlier program started on this display through X11
    // rather than start one, and leave nothing new behind.
    const char *display = std::getenv("DISPLAY");
    std::vector<pid_t> earlier;
    for (const pid_t pid : ProcessesWithEnvironment("DISPLAY=" + std::string(display)))
        if (InfoOf(pid).value_or(ProcessInfo{}).Name == "dbus-launch")
            earlier.push_back(pid);
    ASSERT_EQ(earlier, std::vector<pid_t>{})
        << "a session bus started through X11 (dbus-launch) serves this display already, so the "
           "test cannot see whether the program would start one";
    StartedProgram program(QUILLPRESS_EXECUTABLE, "qp-nobus");
    const TempDir &dir = program.Dir();
    const std::string home = dir / "home";
    const std::string runtime = dir / "runtime";
    const std::string temporary = dir / "tmp";
    const std::string source = dir / "source";
    const std::string image = dir / "image.iso";
    MakeDir(home);
    MakeDir(runtime);
    ::chmod(runtime.c_str(), 0700);
    MakeDir(temporary);
    MakeDir(source);
    WriteFile(source + "/notes.txt", "notes\n");

    // No session bus address, no bus in the runtime folder if there is one, a home and a
    // temporary folder of its own, and nothing of the XDG folders pointing elsewhere.
    std::vector<std::string> environment;
    for (const std::string &entry : ProgramEnvironment(dir)) {
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DBUS_SESSION_BUS_ADDRESS" && name != "HOME" && name != "TMPDIR" &&
            !name.starts_with("XDG_"))
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + home);
    environment.push_back("TMPDIR=" + temporary);
    if (c.RuntimeFolder)
        environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    program.StartWith(environment);
    const std::string window = program.WaitForWindow("Quillpress");
    ASSERT_FALSE(window.empty()) << "no window titled Quillpress\n" << program.Errors();

    ClickAt(window, PointIn("Button5"));
    const std::string about = program.WaitForWindow("qp-nobus");
    ASSERT_FALSE(about.empty()) << "no About box titled qp-nobus";
    PressKeys(about, {"Return"});
    EXPECT_TRUE(WaitUntil([&] { return program.Windows("qp-nobus").empty(); }))
        << "the About box stayed";

    ClickAt(window, PointIn("Button1"));
    const std::string chooser = program.WaitForWindow(kChooserTitle);
    ASSERT_FALSE(chooser.empty()) << "no folder chooser titled " << kChooserTitle;
    ASSERT_NO_FATAL_FAILURE(TypeIntoDialog(chooser, source));
    EXPECT_TRUE(WaitUntil([&] { return program.Windows(kChooserTitle).empty(); }))
        << "the folder chooser stayed";
    EXPECT_EQ(ReadLineEdit(window, PointIn("Edit1")), std::optional<std::string>(source));

    ClickAt(window, PointIn("Button2"));
    const std::string save = program.WaitForWindow(kSaveDialogTitle);
    ASSERT_FALSE(save.empty()) << "no save dialog titled " << kSaveDialogTitle;
    ASSERT_NO_FATAL_FAILURE(TypeIntoDialog(save, dir / "image"));
    EXPECT_TRUE(WaitUntil([&] { return program.Windows(kSaveDialogTitle).empty(); }))
        << "the save dialog stayed";
    EXPECT_EQ(ReadLineEdit(window, PointIn("Edit2")), std::optional<std::string>(image));

    const std::vector<std::string> terminals = PressMakeIso(window, image);
    ASSERT_EQ(terminals.size(), 1u) << "no terminal titled Burn ISO builds the image\n"
                                    << program.Errors();
    const pid_t terminalPid = server.ProcessOf(terminals.front());
    const pid_t shellPid = InfoOf(terminalPid).value_or(ProcessInfo{}).Parent;
    // The shell gets the environment the program was started with, exactly.
    const std::vector<std::string> shellEnvironment = EnvironmentOf(shellPid);
    EXPECT_TRUE(shellEnvironment == program.Running().Environment())
        << "the shell's environment differs from the program's:"
        << EnvironmentDifference(shellEnvironment, program.Running().Environment());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::exists(image) && LiveChildrenNamed(terminalPid, "mkisofs") == 0;
        },
        60s))
        << "mkisofs did not finish";
    ASSERT_EQ(::kill(terminalPid, SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return TerminalsBuilding(image).empty(); }))
        << "the terminal stayed";

    PressKeys(window, {"alt+c"});
    EXPECT_EQ(program.Running().WaitForExit(), std::optional<int>(0)) << program.Errors();

    // Whatever the run started carries its home in its environment.
    const std::vector<pid_t> left = ProcessesWithEnvironment("HOME=" + home);
    std::vector<std::string> leftNames;
    for (const pid_t pid : left) {
        leftNames.push_back(InfoOf(pid).value_or(ProcessInfo{}).Name);
        ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(leftNames, std::vector<std::string>{}) << "processes of the run are still running";
    EXPECT_EQ(PathsBelow(home), std::vector<std::string>{}) << "the run wrote into its home";
    EXPECT_EQ(PathsBelow(temporary), std::vector<std::string>{})
        << "the run left files in its temporary folder";
    EXPECT_EQ(PathsBelow(runtime), std::vector<std::string>{})
        << "the run left files in its runtime folder";
    EXPECT_EQ(program.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEndTest, WithoutASessionBusTest,
                         testing::Values(SessionCase{"RuntimeFolderWithoutABus", true},
                                         SessionCase{"NoRuntimeFolder", false}),
                         [](const testing::TestParamInfo<SessionCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
