// SPDX-License-Identifier: GPL-2.0-or-later
// The window's layout as the tests know it, written once: the controls test checks it against
// the built window, and the tests that drive the program from outside click where it says.
#pragma once

#include <string>
#include <vector>

struct Rectangle
{
    int X, Y, Width, Height;
};

// Where the window stands on the screen and the size of its client area.
inline constexpr Rectangle kWindowPlace = {332, 178, 439, 316};

// The titles of the folder chooser and of the save-file dialog.
inline constexpr char kChooserTitle[] = "Verzeichnis auswählen";
inline constexpr char kSaveDialogTitle[] = "Datei sichern als";

// The About box's three lines.
inline constexpr const char *kAboutLines[] = {
    "Quillpress makes disc images with mkisofs in xterm.",
    "xterm: https://invisible-island.net/xterm/",
    "mkisofs: https://packages.debian.org/genisoimage",
};
// The About box's lines as the box shows them, one a line.
std::string AboutBoxText();

struct ControlLayout
{
    const char *Name;    // the object name
    const char *Kind;    // the class
    const char *Caption; // a label's or button's text, a group's title, a field's text at start
    const char *Parent;  // the object name of the widget it sits in
    Rectangle Place;     // relative to the parent
};

// Every control of the window, the items in their group included.
const std::vector<ControlLayout> &WindowLayout();

struct Point
{
    int X, Y;
};

// A point inside the named control in the window's client area, 20 pixels in from its left
// edge (half its width, if narrower) at half its height: on a field's text, a button's face, an
// item's box or text. Aborts when the layout has no such control.
Point PointIn(const std::string &name);
