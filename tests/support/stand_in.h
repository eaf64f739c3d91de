// SPDX-License-Identifier: GPL-2.0-or-later
// Test helper: stand-in programs first on the search path, for the tests that must see the exact
// argument vector a program was called with, or the descriptors it was given.
#pragma once

#include "environment.h"
#include "temp_dir.h"

#include <string>
#include <vector>

// What a program started by the window is given of its descriptors: the standard input, output
// and error, nothing else.
inline const std::vector<int> kStandardDescriptors = {0, 1, 2};

// Marks every descriptor above the standard ones close-on-exec. Whatever started the test run
// may have given the process descriptors of its own; once they are marked, a program started
// later is given only what the code under test leaves open across exec.
void MarkDescriptorsCloseOnExec();

// A fresh folder put first on PATH while the object lives (the former PATH is restored when it
// goes), holding stand-ins made on request. Every run of a recorder counts, and the arguments and
// open descriptors of the last run are kept.
class StandIns
{
public:
    StandIns();
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;

    // Makes a program called name that records its arguments and ends with the status.
    void AddRecorder(const std::string &name, int status = 0);

    // Makes a program called name that, as the real terminal does, runs the words after "-e" in
    // its arguments with exec, no shell.
    void AddRunnerAfterE(const std::string &name);

    // Where the stand-in called name is (or would be).
    std::string PathOf(const std::string &name) const { return m_dir / name; }

    // How many times a recorder ran, and the arguments of its last run (nothing if none ran; a
    // last piece "(record cut short)" if the record does not end as a whole one does).
    int Runs() const;
    std::vector<std::string> Arguments() const;
    // The descriptors the last run of a recorder was given, in increasing order.
    std::vector<int> Descriptors() const;

private:
    TempDir m_dir;
    const ScopedEnv m_path;
};
