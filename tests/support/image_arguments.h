// SPDX-License-Identifier: GPL-2.0-or-later
// The builder's argument vectors as the tests expect them, written once: the library test
// builds them from requests, the window test from the same values typed into the window.
#pragma once

#include "image_commands.h"

#include <ostream>
#include <string>
#include <vector>

using Args = std::vector<std::string>;

// What is in the window at a press of "Make ISO", and what the press must give. Rows name the
// fields they set, so that a field added later takes its default in every row.
struct IsoCase
{
    const char *Name = nullptr;
    ImageRequest Request = {};
    std::string Message = {}; // the first failed input check; empty when both pass
    Args Arguments = {};      // mkisofs's arguments when both pass
};

const std::vector<IsoCase> &IsoCases();

// Test listings show the case name rather than the values of the row.
void PrintTo(const IsoCase &c, std::ostream *out);

// The items of the window's check group, in their order, each with the request field that its
// tick sets.
struct OptionItem
{
    const char *Name;
    bool ImageRequest::*Field;
};
inline const std::vector<OptionItem> kOptionItems = {
    {"option0", &ImageRequest::LongJoliet},
    {"option1", &ImageRequest::IsoLevel4},
    {"option2", &ImageRequest::UdfFormat},
};

// The options every "Make ISO" gives after the ticked ones.
inline const Args kFixedOptions = {"-T", "-D", "-rational-rock"};

// mkisofs's arguments for "Make ISO": the ticked items' options, the fixed options, the extra
// options, then the label, the output file and the folder.
Args IsoArguments(const Args &ticked, const Args &extra, const std::string &label,
                  const std::string &outputFile, const std::string &sourceFolder);

// mkisofs's arguments for "Make Video-DVD" from the folder into the output file.
Args VideoDvdArguments(const std::string &sourceFolder, const std::string &outputFile);

// The terminal's arguments ahead of the builder's: its title, held open, mkisofs.
Args TerminalArguments(const std::string &title);
