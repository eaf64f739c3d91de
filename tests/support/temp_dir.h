// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers: a temporary folder removed with all it holds, and small file-making helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Every path below the folder, relative to it.
std::vector<std::string> PathsBelow(const std::string &folder);

// A length past both 2^31 and 2^32, and a time (2040-01-01, in seconds since the epoch) past
// 2^31: where off_t or time_t had 32 bits, neither could be held, and an entry with either could
// not be examined.
inline constexpr std::uint64_t kLengthPast32Bits = (std::uint64_t{5} << 30) + 3;
inline constexpr std::int64_t kSecondsPast2038 = 2208988800;

// Makes a sparse file of the given apparent length at path, which costs no space; aborts on
// failure, also when the file made is not of that length.
void MakeSparseFile(const std::string &path, std::uint64_t length);

// Dates the entry at path (links followed) seconds after the epoch; aborts on failure, also when
// the time it then has is another.
void SetModifiedSeconds(const std::string &path, std::int64_t seconds);
