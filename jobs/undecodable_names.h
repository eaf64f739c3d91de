// SPDX-License-Identifier: GPL-2.0-or-later
// The entries of a folder whose names are not valid UTF-8: Qt's own listing leaves them out, so
// the file dialogs add them from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UndecodableEntry
{
    std::string Name; // the name's bytes, as the system lists it
    bool IsFolder;    // through symbolic links
    std::uint64_t Size;
    std::int64_t ModifiedSeconds; // since the epoch
};

// The entries of the folder whose names are not valid UTF-8, in the order the system lists them,
// each examined through symbolic links. Hidden names (a leading ".") are left out, as the dialogs
// list none, and so is an entry that cannot be examined; files only when filePatterns is empty or
// one of its shell patterns matches the name. Empty when the folder cannot be read.
std::vector<UndecodableEntry> UndecodableEntries(const std::string &folder,
                                                 const std::vector<std::string> &filePatterns);
