// SPDX-License-Identifier: GPL-2.0-or-later
#include "x_input.h"

#include "tool_output.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Drives another program's windows by running xdotool once per step, and reads a field back
// through the clipboard with xclip. The other functions send their input through Xdotool, whose
// fatal failure returns from Xdotool alone, so a caller still goes on to its next step.
void Xdotool(std::vector<std::string> words)
{
    words.insert(words.begin(), "xdotool");
    const CommandOutput result = RunTool(words);
    ASSERT_EQ(result.ExitCode, 0) << testing::PrintToString(words) << ": " << result.Errors;
}

void PressKeys(const std::string &window, const std::vector<std::string> &keys)
{
    // Keys go to the focused window, so the focus must have arrived before they are sent.
    Xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> words = {"key", "--clearmodifiers"};
    words.insert(words.end(), keys.begin(), keys.end());
    Xdotool(words);
}

void ClickAt(const std::string &window, Point point)
{
    Xdotool({"mousemove", "--window", window, std::to_string(point.X), std::to_string(point.Y),
             "click", "1"});
}

std::optional<std::string> ReadLineEdit(const std::string &window, Point point)
{
    ClickAt(window, point);
    return ReadFocusedLineEdit(window);
}

std::optional<std::string> ReadFocusedLineEdit(const std::string &window)
{
    static int readings = 0;
    const std::string marker = "#" + std::to_string(++readings);
    PressKeys(window, {"End"});
    Xdotool({"type", "--clearmodifiers", marker});
    PressKeys(window, {"ctrl+a", "ctrl+c"});
    std::string copied;
    const bool read = WaitUntil(
        [&] {
            // Each poll overwrites copied, so after a success it holds the text that ended in the
            // marker.
            return (copied = RunTool({"xclip", "-o", "-selection", "clipboard"}).Text)
                .ends_with(marker);
        },
        10s);
    // One End and a BackSpace per marker character: "#1" gives End, BackSpace, BackSpace. This
    // runs before the result is checked, so the marker is erased even when no copy came.
    std::vector<std::string> erase(1 + marker.size(), "BackSpace");
    erase.front() = "End";
    PressKeys(window, erase);
    if (!read)
        return std::nullopt;
    return copied.substr(0, copied.size() - marker.size());
}
