// SPDX-License-Identifier: GPL-2.0-or-later
// Where a file dialog opens: in a folder it can show, with the rest of the path in its name field.
// The dialogs list a folder through Qt's model, which reaches files through text: it cannot open
// a folder whose path is not valid UTF-8.
#pragma once

#include <string>

struct DialogStart
{
    // The folder the dialog shows: an existing one above the path, whose path is valid UTF-8.
    std::string Folder;
    // The rest of the path, relative to Folder, for the name field; a final "/" is kept.
    std::string Name;
};

// The nearest folder above the absolute path (through links) that the dialog can show, and the
// rest of the path below it, so that the dialog's folder and its name field, taken together, give
// the path back even when its folder does not exist or cannot be shown. A relative path gives no
// folder and the path as the name.
DialogStart StartingPlace(const std::string &path);

// The place for a dialog to open in the absolute folder: the folder itself with no name when the
// dialog can show it, else the nearest folder above that it can show and the rest with a "/".
DialogStart FolderStart(const std::string &folder);

// Whether the path names a folder (through links) that the dialog can show.
bool CanShowFolder(const std::string &path);

// Whether the path names a folder, through links, whatever its bytes.
bool IsFolderPath(const std::string &path);

// The process's working directory as the system names it, byte for byte; empty when it cannot be
// read (it is gone, or a folder above it cannot be searched).
std::string WorkingFolder();
