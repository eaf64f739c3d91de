// SPDX-License-Identifier: GPL-2.0-or-later
// A runtime folder for the start of the application when the environment names none.
#pragma once

#include <optional>
#include <string>

// While it is held, XDG_RUNTIME_DIR names a runtime folder: the one the environment names, or,
// where it names none (a bare X session, ssh -X), a new empty folder of the program's own in the
// temporary folder, private to the user. Qt 6.4 (Debian 12) looks into the runtime folder while
// the application is built (for a flatpak-info file), and without one it makes
// $TMPDIR/runtime-$USER, warns about it on the standard error, and leaves it there; to see it:
// env -u XDG_RUNTIME_DIR TMPDIR=$(mktemp -d) quillpress. From End(), or its destruction, the
// variable is as it was before and the folder is gone.
class RuntimeFolderHeld
{
public:
    RuntimeFolderHeld();
    ~RuntimeFolderHeld();
    RuntimeFolderHeld(const RuntimeFolderHeld &) = delete;
    RuntimeFolderHeld &operator=(const RuntimeFolderHeld &) = delete;

    void End();

    // The folder made for the time it is held; empty when the environment named one, or when
    // none could be made (Qt then does as it would without).
    const std::string &MadeFolder() const { return m_made; }

private:
    std::string m_made;
    std::optional<std::string> m_before;
};
