// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers: a temporary folder removed with all it holds, and small file-making helpers.
#pragma once

#include <string>

// A fresh folder under $TMPDIR (or /tmp), removed with its whole tree when the object goes,
// however deep, permissions restored first so that unreadable fixtures are removed too.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return m_path; }
    // Path() + "/" + relative.
    std::string operator/(const std::string &relative) const;

private:
    std::string m_path;
};

// Writes contents to path, replacing the file; aborts the test run on failure.
void WriteFile(const std::string &path, const std::string &contents);

// Makes the folder (one level); aborts on failure.
void MakeDir(const std::string &path);

// Makes a symbolic link at linkPath that holds target; aborts on failure.
void MakeSymlink(const std::string &target, const std::string &linkPath);

// The whole contents of the file at path; aborts on failure.
std::string ReadFile(const std::string &path);
