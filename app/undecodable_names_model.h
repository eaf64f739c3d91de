// SPDX-License-Identifier: GPL-2.0-or-later
// The file dialogs' view of the file system: Qt's model, which leaves out every name that is not
// valid UTF-8, with such names of the folder shown added after its own rows.
#pragma once

#include "dialog_entries.h"

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

#include <vector>

class QFileSystemModel;

class UndecodableNamesModel : public QIdentityProxyModel
{
public:
    explicit UndecodableNamesModel(QObject *parent = nullptr);

    // Adds the entries, names of the folder (Qt's model's root path) that are not valid UTF-8, in
    // place of those added to the folder shown before. Its source must be a QFileSystemModel.
    void ShowFolder(const QString &folder, std::vector<DialogEntry> undecodable);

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
    std::vector<DialogEntry> m_entries;
    // While the source changes its layout: the persistent indexes of its rows, and where they
    // are in the source.
    QModelIndexList m_movedRows;
    QList<QPersistentModelIndex> m_movedInSource;
};
