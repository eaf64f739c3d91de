// SPDX-License-Identifier: GPL-2.0-or-later
// The names that are not valid UTF-8 in a file dialog of Qt's own widgets: listed after the names
// Qt lists, and chosen as those are.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>

class QFileDialog;
class QLineEdit;
class QModelIndex;
class UndecodableNamesModel;

class UndecodableNamesInDialog : public QObject
{
public:
    // The folder chooser lists every added name and takes an added folder as chosen; the save
    // dialog lists the added files its selected name filter matches, and the added folders,
    // whose name it puts into the name field with a "/" after it, for the image's name to be
    // typed after it. Such a folder cannot be entered: Qt's model cannot list it.
    enum class Purpose { ChooseFolder, SaveFile };

    // Gives the dialog its views' model. A click on an added name puts it into the name field;
    // a double click, or Return in the list, also accepts the dialog when it takes the name.
    UndecodableNamesInDialog(QFileDialog &dialog, Purpose purpose);

    // Lists the added names of the folder the dialog shows, once the dialog is set, and from then
    // on of each folder it goes to.
    void Start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    // Once Qt's model has read a folder: the names it left out though they are valid UTF-8.
    void HandBack(const QString &loadedFolder);
    void PutSelectedName();
    bool Chooses(const QModelIndex &index) const;
    QString NameToPut(const QModelIndex &index) const;

    QFileDialog &m_dialog;
    const Purpose m_purpose;
    UndecodableNamesModel *m_model;
    QLineEdit *m_nameEdit;
    QPointer<QAbstractItemView> m_views[2];
};
