// SPDX-License-Identifier: GPL-2.0-or-later
// The object names of the widgets inside Qt's own file dialog (QFileDialog with
// DontUseNativeDialog), by which the program and its tests reach its name field, buttons and
// views. They are Qt's internals, not its documented interface: they come from the form Qt
// builds the dialog with, and are known to stand unchanged in Qt 6.4 (Debian 12), Qt 6.8
// (Debian 13) and the Qt 6 of Debian testing. Every user tells a widget not found, so a Qt that
// renames one is noticed.
#pragma once

// The line edit that holds the typed name.
inline constexpr char kFileNameEdit[] = "fileNameEdit";
// The QDialogButtonBox with the accept and the reject button.
inline constexpr char kButtonBox[] = "buttonBox";
// The list view of the folder's entries, shown in the list mode.
inline constexpr char kListView[] = "listView";
// The detail view of the folder's entries, shown in the detail mode.
inline constexpr char kTreeView[] = "treeView";
// The tool button that switches the view to the list mode.
inline constexpr char kListModeButton[] = "listModeButton";
// The tool buttons that go to the folder before, the one after, and the folder above.
inline constexpr char kBackButton[] = "backButton";
inline constexpr char kForwardButton[] = "forwardButton";
inline constexpr char kToParentButton[] = "toParentButton";
// The combo box of the folders above the one shown, "Look in".
inline constexpr char kLookInCombo[] = "lookInCombo";
// The list of places beside the views.
inline constexpr char kSidebar[] = "sidebar";
