// SPDX-License-Identifier: GPL-2.0-or-later
// The entries of a folder as the file dialogs list them, read from the system: Qt's own listing
// leaves out the names that are not valid UTF-8, and Qt 6.8's also every name the system lists
// after such a name, so the dialogs make up for it from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DialogEntry
{
    std::string Name; // the name's bytes, as the system lists it
    bool IsFolder;    // through symbolic links
    std::uint64_t Size;
    std::int64_t ModifiedSeconds; // since the epoch
};

// The entries of the folder in the order the system lists them, each examined through symbolic
// links. Hidden names (a leading ".") are left out, as the dialogs list none, and so is an entry
// that cannot be examined; files only when filePatterns is empty or one of its shell patterns
// matches the name. Empty when the folder cannot be read.
std::vector<DialogEntry> DialogEntries(const std::string &folder,
                                       const std::vector<std::string> &filePatterns);
