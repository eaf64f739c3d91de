// SPDX-License-Identifier: GPL-2.0-or-later
// The listing of a file dialog of Qt's own widgets made whole: the names that are not valid UTF-8,
// which Qt leaves out, listed after the names Qt lists and chosen as those are, and the valid
// names that Qt 6.8 also leaves out handed back to it (left_out_names.h).
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <string>
#include <vector>

class QFileDialog;
class QFocusEvent;
class QLineEdit;
class LeftOutNames;
class QModelIndex;
class UndecodableNamesModel;

// The folder chooser lists every added name and takes an added folder as chosen; the save dialog
// lists the added files its name filter matches, and the added folders, whose name it puts into
// the name field with a "/" after it, for the image's name to be typed after it. Such a folder
// cannot be entered: Qt's model cannot list it.
enum class DialogPurpose { ChooseFolder, SaveFile };

class DialogListing : public QObject
{
public:
    // Gives the dialog its views' model. The file patterns are the shell patterns of the dialog's
    // name filter: the names it adds and those it expects of Qt are files only where one of them
    // matches, all files when there are none. A click on an added name puts it into the name
    // field; a double click, or Return in the list, also accepts the dialog when it takes it.
    DialogListing(QFileDialog &dialog, DialogPurpose purpose, const QStringList &filePatterns);

    // Lists the added names of the folder the dialog shows, once the dialog is set, and from then
    // on of each folder it goes to.
    void Start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lets the name field take the focus; true, as the field has had the event.
    bool KeepFolderInName(QFocusEvent *event);
    // Takes the activation of an added row, which Qt would mishandle; true when it took it.
    bool TakeActivation(QObject *watched, QEvent *event);
    void Refresh();
    void PutSelectedName();
    bool Chooses(const QModelIndex &index) const;
    QString NameToPut(const QModelIndex &index) const;

    QFileDialog &m_dialog;
    const DialogPurpose m_purpose;
    std::vector<std::string> m_filePatterns; // as bytes, as the system's listing is matched
    UndecodableNamesModel *m_model;
    LeftOutNames *m_leftOut;
    QLineEdit *m_nameEdit;
    QPointer<QAbstractItemView> m_views[2];
};
