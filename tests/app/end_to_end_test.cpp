// SPDX-License-Identifier: GPL-2.0-or-later
// A whole image build: the program started from a copy in a temporary folder and driven from
// outside through the X server, the real xterm and the real mkisofs, the image read back with
// isoinfo.
#include "process_table.h"
#include "started_program.h"
#include "temp_dir.h"
#include "tool_output.h"
#include "x_input.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

// The processes whose command line holds the text.
std::vector<pid_t> ProcessesMentioning(const std::string &text)
{
    std::vector<pid_t> found;
    for (const pid_t pid : ProcessIds()) {
        // A process may end while it is read; the stream then stops (an iterator over its buffer
        // would throw).
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::ostringstream commandLine;
        commandLine << in.rdbuf();
        if (commandLine.str().find(text) != std::string::npos)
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

// Clicks into the named line edit, selects what it holds, and types text in its place.
void TypeInto(const std::string &window, const std::string &field, const std::string &text)
{
    ClickAt(window, PointIn(field));
    PressKeys(window, {"ctrl+a"});
    Xdotool({"type", "--clearmodifiers", "--delay", "10", text});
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

    ClickAt(window, PointIn("Button3"));
    std::vector<std::string> terminals;
    WaitUntil([&] { return !(terminals = TerminalsBuilding(image)).empty(); }, 20s);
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

} // namespace
