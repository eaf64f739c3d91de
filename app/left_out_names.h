// SPDX-License-Identifier: GPL-2.0-or-later
// The valid names that Qt leaves out of a file dialog's listing, handed back to it. Qt 6.8
// (Debian 13) ends its reading of a folder at the first name that is not valid UTF-8, leaving
// out every name the system lists after it; Qt 6.4 (Debian 12) and Qt 6.11 (Debian testing) list
// them all. Seen in a folder whose first name in `ls -U` is not UTF-8: Qt's QFileSystemModel of
// it holds no row.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileSystemModel;
class QTreeView;

class LeftOutNames : public QObject
{
public:
    // Follows the model's readings of folders; the detail view's header tells the order its rows
    // are shown in.
    LeftOutNames(QFileSystemModel &fileSystem, QTreeView *detailView, QObject *parent);

    // The valid names of the folder, as the system lists them, that Qt's listing of it is to
    // hold; in place of those of the folder expected before. Those it lacks are handed back once
    // Qt has read the folder, at once when it has already (the dialog showed it before, or the
    // name field's completion read it while its path was typed), and after each reading.
    void Expect(const QString &folder, QStringList validNames);

private:
    void FolderLoaded(const QString &loadedFolder);
    bool HandBack();
    void SortAgain();

    QFileSystemModel &m_fileSystem;
    QPointer<QTreeView> m_detailView;
    QPersistentModelIndex m_folderIndex;
    QStringList m_validNames;
    // The folders Qt has read, whichever way it came to read them.
    QSet<QPersistentModelIndex> m_read;
};
