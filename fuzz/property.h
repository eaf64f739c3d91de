// SPDX-License-Identifier: GPL-2.0-or-later
// How the fuzz checks report a broken property: a message on stderr naming the bytes in hex,
// then abort(), which libFuzzer records as a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void PropertyBroken(const char *target, const std::string &what)
{
    std::fprintf(stderr, "%s: property broken: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The bytes as lower-case hexadecimal digits, "(empty)" for none.
inline std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex.empty() ? "(empty)" : hex;
}
