// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Keeps the expected controls in one table and answers from it. PointIn finds a control by name
// through Control and turns its place, which is relative to its parent, into window coordinates by
// adding the places of the groups around it. AboutBoxText is apart from the table and joins the
// About lines.
const std::vector<ControlLayout> &WindowLayout()
{
    static const std::vector<ControlLayout> layout = {
        {"Label1", "QLabel", "Folder", "Form1", {8, 12, 48, 13}},
        {"Label2", "QLabel", "ISO", "Form1", {16, 58, 32, 13}},
        {"Label3", "QLabel", "Charset", "Form1", {8, 124, 38, 13}},
        {"Label4", "QLabel", "", "Form1", {56, 34, 344, 17}},
        {"Edit1", "QLineEdit", "", "Form1", {56, 8, 328, 23}},
        {"Button1", "QPushButton", "...", "Form1", {392, 6, 40, 25}},
        {"Edit2", "QLineEdit", "", "Form1", {56, 56, 328, 23}},
        {"Button2", "QPushButton", "...", "Form1", {392, 54, 40, 25}},
        {"Edit3", "QLineEdit", "ISO-LABEL", "Form1", {58, 86, 192, 23}},
        {"charset", "QLineEdit", "", "Form1", {56, 120, 328, 23}},
        {"option", "QGroupBox", "Option", "Form1", {8, 152, 208, 120}},
        {"option0", "QCheckBox", "LONG JOILET (103 char)", "option", {10, 18, 188, 33}},
        {"option1", "QCheckBox", "ISO-LEVEL 4 (207 char)", "option", {10, 51, 188, 33}},
        {"option2", "QCheckBox", "UDF-Format", "option", {10, 84, 188, 33}},
        {"Button3", "QPushButton", "Make ISO", "Form1", {224, 168, 75, 25}},
        {"Button4", "QPushButton", "&Close", "Form1", {280, 272, 75, 25}},
        {"Button5", "QPushButton", "About", "Form1", {344, 168, 75, 25}},
        {"Button6", "QPushButton", "Make Video-DVD", "Form1", {248, 216, 128, 25}},
    };
    return layout;
}

namespace {

// Compares names by content and returns a reference into the static table, which stays valid until
// the program ends. An unknown name aborts at once, so a misspelt one cannot turn into a click
// somewhere else.
const ControlLayout &Control(const std::string &name)
{
    for (const ControlLayout &control : WindowLayout()) {
        if (name == control.Name)
            return control;
    }
    std::fprintf(stderr, "the window's layout has no control %s\n", name.c_str());
    std::abort();
}

} // namespace

Point PointIn(const std::string &name)
{
    const ControlLayout &control = Control(name);
    // For option1 this gives 10 + min(20, 94) = 30 and 51 + 16 = 67, still relative to its group.
    Point point = {control.Place.X + std::min(20, control.Place.Width / 2),
                   control.Place.Y + control.Place.Height / 2};
    // Adds each enclosing group's corner: option lies at 8, 152, so option1 ends at 38, 219. The
    // walk must stop at Form1, which has no row of its own, so looking it up would abort.
    for (std::string parent = control.Parent; parent != "Form1";) {
        const ControlLayout &outer = Control(parent);
        point.X += outer.Place.X;
        point.Y += outer.Place.Y;
        parent = outer.Parent;
    }
    return point;
}

std::string AboutBoxText()
{
    std::string text;
    // The line break goes before each line but the first, so the text does not end in one.
    for (const char *line : kAboutLines)
        text += (text.empty() ? "" : "\n") + std::string(line);
    return text;
}
