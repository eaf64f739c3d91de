// SPDX-License-Identifier: GPL-2.0-or-later
// The window's folder chooser and save-file dialog: their settings and what they keep between
// runs. Each run makes a new dialog of Qt's own widgets.
#pragma once

#include <QString>

class QFileDialog;

// Keeps the dialogs from reading or writing Qt's saved dialog state, and from making a dialog of
// the platform beside their own; called once at start.
void PrepareDialogs();

class PathDialog
{
public:
    QString Title;
    // The path the last accepted run returned; forgotten when a run is not accepted.
    QString FileName;

protected:
    // Points the new dialog where it should open: at FileName as its starting name, else in the
    // folder of the last accepted path, else in the working directory; a folder that Qt cannot
    // list is shown from the nearest one above it that it can, with the rest in the name field.
    // Returns what it put there for the working directory, its name and a "/", or nothing.
    QString PrepareStart(QFileDialog &dialog) const;
    // Keeps what the run leaves for the next one and tells whether it was accepted.
    bool Finish(bool accepted, const QString &path);

private:
    QString m_lastAccepted;
};

class SelectDirectoryDialog : public PathDialog
{
public:
    // Runs the chooser modally; true when it was accepted, with the chosen path in FileName.
    // It lists files beside folders and accepts a file or a name that does not exist.
    bool Execute();
};

class SaveDialog : public PathDialog
{
public:
    // In the form "name|pattern".
    QString Filter;
    // Appended to a chosen name without an extension for which nothing exists, as ".iso".
    QString DefaultExt;

    // Runs the dialog modally; true when it was accepted, with the chosen path, completed with
    // DefaultExt where that applies, in FileName. An existing file is accepted without a question,
    // and so is the typed name of an existing folder; a folder opened from the list, or typed
    // with a final "/", is entered, and one that Qt cannot list keeps the dialog open.
    bool Execute();
};
