// SPDX-License-Identifier: GPL-2.0-or-later
// The file dialogs' view of the file system: Qt's model, which leaves out every name that is not
// valid UTF-8, with such names of the folder shown added after its own rows. From Qt 6.8 on, Qt's
// listing of a folder also ends at the first such name, leaving out the valid names the system
// lists after it; those are handed back to Qt's model, which lists them as its own.
#pragma once

#include "dialog_entries.h"

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>
#include <QStringList>

#include <vector>

class QFileSystemModel;

class UndecodableNamesModel : public QIdentityProxyModel
{
public:
    explicit UndecodableNamesModel(QObject *parent = nullptr);

    // Shows the names of the folder (Qt's model's root path) in place of those of the folder
    // shown before; files only where one of the shell patterns matches, all when there are none.
    // Its source must be a QFileSystemModel.
    void ShowFolder(const QString &folder, const QStringList &filePatterns);

    // Asks Qt's model, once it has read the folder shown (loadedFolder is a folder it has
    // read), for each valid name of it that it left out; Qt's model then lists it, unsorted.
    // Returns whether there was any.
    bool HandBackLeftOutNames(const QString &loadedFolder);

    // Whether the row is an added name, and whether it names a folder.
    bool IsAdded(const QModelIndex &index) const;
    bool IsAddedFolder(const QModelIndex &index) const;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QFileSystemModel *FileSystem() const;
    QString PathOf(const std::string &name) const; // of a name in the folder shown
    bool HoldsAdded(const QModelIndex &parent) const;
    const DialogEntry *Entry(const QModelIndex &index) const;
    QList<QPersistentModelIndex> FromSource(const QList<QPersistentModelIndex> &parents) const;
    void SourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex> &parents,
                                      LayoutChangeHint hint);
    void SourceLayoutChanged(const QList<QPersistentModelIndex> &parents, LayoutChangeHint hint);

    QPersistentModelIndex m_folder; // in the source
    std::string m_folderBytes;
    std::vector<std::string> m_validNames; // the folder's other names, as the system lists them
    std::vector<DialogEntry> m_entries;    // those whose names are not valid UTF-8
    // While the source changes its layout: the persistent indexes of its rows, and where they
    // are in the source.
    QModelIndexList m_movedRows;
    QList<QPersistentModelIndex> m_movedInSource;
};
