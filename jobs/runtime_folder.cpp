// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime_folder.h"

#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

const char kRuntimeVariable[] = "XDG_RUNTIME_DIR";

// Where Qt would make its own: $TMPDIR, else /tmp.
std::string TemporaryFolder()
{
    const char *given = std::getenv("TMPDIR");
    return given != nullptr && *given != '\0' ? given : "/tmp";
}

} // namespace

RuntimeFolderHeld::RuntimeFolderHeld()
{
    const char *given = std::getenv(kRuntimeVariable);
    if (given != nullptr && *given != '\0')
        return;
    const std::string pattern = TemporaryFolder() + "/quillpress-runtime-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkdtemp makes the folder with mode 0700, as a runtime folder must be.
    if (::mkdtemp(path.data()) == nullptr)
        return;
    m_made = path.data();
    if (given != nullptr)
        m_before = given;
    ::setenv(kRuntimeVariable, m_made.c_str(), 1);
}

RuntimeFolderHeld::~RuntimeFolderHeld()
{
    End();
}

void RuntimeFolderHeld::End()
{
    if (m_made.empty())
        return;
    if (m_before)
        ::setenv(kRuntimeVariable, m_before->c_str(), 1);
    else
        ::unsetenv(kRuntimeVariable);
    // Only an empty folder is removed: whatever another program might have put into it stays.
    ::rmdir(m_made.c_str());
    m_made.clear();
}
