// SPDX-License-Identifier: GPL-2.0-or-later
// Where a file dialog opens when it is given a path as its starting name.
#pragma once

#include <string>

struct DialogStart
{
    // The folder the dialog shows: an existing one above the path.
    std::string Folder;
    // The rest of the path, relative to Folder, for the name field; a final "/" is kept.
    std::string Name;
};

// The nearest existing folder above the absolute path (through links), and the rest of the path
// below it, so that the dialog's folder and its name field, taken together, give the path back
// even when its folder does not exist. A relative path gives no folder and the path as the name.
DialogStart StartingPlace(const std::string &path);
