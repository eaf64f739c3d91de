// SPDX-License-Identifier: GPL-2.0-or-later
#include "undecodable_names_model.h"

#include "field_text.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

namespace {

// The internal pointer of the added rows; the file system model's rows carry its nodes.
char kAddedRow;

// The order is that of the file system model's own columns, so an added row lines up with the rows
// above it; ColumnCount, 4, is the bound that index() checks.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };

} // namespace

UndecodableNamesModel::UndecodableNamesModel(QObject *parent) : QIdentityProxyModel(parent) {}

QFileSystemModel *UndecodableNamesModel::FileSystem() const
{
    return static_cast<QFileSystemModel *>(sourceModel());
}

QString UndecodableNamesModel::PathOf(const std::string &name) const
{
    // The slash is left out when the folder already ends in one: "/" and "a" give "/a", "/home"
    // and "a" give "/home/a". The parts are joined as bytes and turned into text in one go.
    return FieldText(m_folderBytes + (m_folderBytes.ends_with('/') ? "" : "/") + name);
}

void UndecodableNamesModel::ShowFolder(const QString &folder, std::vector<DialogEntry> undecodable)
{
    // The old rows go while m_folder still points to their folder, since rowCount() and parent()
    // rely on it. With 5 source rows and 2 entries, rows 5 to 6 are removed.
    if (!m_entries.empty()) {
        const QModelIndex parent = mapFromSource(m_folder);
        const int own = QIdentityProxyModel::rowCount(parent);
        beginRemoveRows(parent, own, own + int(m_entries.size()) - 1);
        m_entries.clear();
        endRemoveRows();
    }
    m_folder = FileSystem()->index(folder);
    // An empty list must stop here: the last row to insert would come before the first, a range
    // that beginInsertRows does not accept.
    if (!m_folder.isValid() || undecodable.empty())
        return;
    m_folderBytes = FieldBytes(folder);
    const QModelIndex parent = mapFromSource(m_folder);
    const int own = QIdentityProxyModel::rowCount(parent);
    beginInsertRows(parent, own, own + int(undecodable.size()) - 1);
    // The entries are set between the begin and end calls, so that rowCount() grows just when the
    // views are told of it.
    m_entries = std::move(undecodable);
    endInsertRows();
}

bool UndecodableNamesModel::IsAdded(const QModelIndex &index) const
{
    // All added rows carry the address of kAddedRow, which no node of the source can share. The
    // model is compared first because a pointer means something only within its own model.
    return index.isValid() && index.model() == this && index.internalPointer() == &kAddedRow;
}

bool UndecodableNamesModel::IsAddedFolder(const QModelIndex &index) const
{
    const DialogEntry *entry = Entry(index);
    return entry != nullptr && entry->IsFolder;
}

// Whether the rows below parent end with the added names.
bool UndecodableNamesModel::HoldsAdded(const QModelIndex &parent) const
{
    // An invalid m_folder would equal the source index of the invisible root, and the names would
    // then turn up at the top level; hence the check that it is valid.
    return !m_entries.empty() && !IsAdded(parent) && m_folder.isValid() &&
           QIdentityProxyModel::mapToSource(parent) == m_folder;
}

const DialogEntry *UndecodableNamesModel::Entry(const QModelIndex &index) const
{
    if (!IsAdded(index))
        return nullptr;
    // The entry follows from the row number: with 5 source rows, row 7 is entry 2. An index made
    // before the source gained rows can fall outside the range, as row 5 with 6 source rows gives
    // -1, and yields null.
    const int own = QIdentityProxyModel::rowCount(mapFromSource(m_folder));
    const int at = index.row() - own;
    return at >= 0 && at < int(m_entries.size()) ? &m_entries[at] : nullptr;
}

void UndecodableNamesModel::setSourceModel(QAbstractItemModel *source)
{
    QIdentityProxyModel::setSourceModel(source);
    // Qt's proxy maps each persistent index through the source across a change of the source's
    // layout, such as a sort, and an added row, which is in no source, would lose its place: the
    // selection and the current row on it would go (Qt 6.4; seen with a click on an added row, then
    // on the Name header: the row is no longer selected). The layout changes are followed here
    // instead, where an added row stays where it is, after the rows of the source, whose number a
    // change of layout keeps. Qt's proxy connects its own handlers with itself as the receiver, so
    // they are the ones disconnected here.
    if (source == nullptr)
        return;
    // This has to follow the base class call, which makes the connections. It also drops those of
    // an earlier call with the same source, so a layout change is not handled twice.
    disconnect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
    disconnect(source, &QAbstractItemModel::layoutChanged, this, nullptr);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &UndecodableNamesModel::SourceLayoutAboutToBeChanged);
    connect(source, &QAbstractItemModel::layoutChanged, this,
            &UndecodableNamesModel::SourceLayoutChanged);
}

QList<QPersistentModelIndex>
UndecodableNamesModel::FromSource(const QList<QPersistentModelIndex> &parents) const
{
    // An empty list stays empty, which in Qt's layout signals means that the whole model may
    // change.
    QList<QPersistentModelIndex> mapped;
    for (const QPersistentModelIndex &parent : parents)
        mapped << QPersistentModelIndex(mapFromSource(parent));
    return mapped;
}

void UndecodableNamesModel::SourceLayoutAboutToBeChanged(
    const QList<QPersistentModelIndex> &parents, LayoutChangeHint hint)
{
    // The signal goes out before the indexes are collected, because views and selection models may
    // make persistent indexes in answer to it, and those have to be moved too.
    Q_EMIT layoutAboutToBeChanged(FromSource(parents), hint);
    for (const QModelIndex &row : persistentIndexList()) {
        if (IsAdded(row))
            continue;
        m_movedRows << row;
        // A persistent index of the source is updated by the source while it sorts, so it tells
        // afterwards where the row went.
        m_movedInSource << QPersistentModelIndex(mapToSource(row));
    }
}

void UndecodableNamesModel::SourceLayoutChanged(const QList<QPersistentModelIndex> &parents,
                                                LayoutChangeHint hint)
{
    // The two lists run in parallel: if the row at i was 0 and its source index now says 3, the
    // proxy's index becomes 3. This comes before layoutChanged, whose receivers read the new
    // places.
    for (qsizetype i = 0; i < m_movedRows.size(); ++i)
        changePersistentIndex(m_movedRows[i], mapFromSource(m_movedInSource[i]));
    m_movedRows.clear();
    m_movedInSource.clear();
    Q_EMIT layoutChanged(FromSource(parents), hint);
}

QModelIndex UndecodableNamesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (HoldsAdded(parent)) {
        const int own = QIdentityProxyModel::rowCount(parent);
        // With 5 source rows and 2 entries, rows 5 and 6 are made here and row 7 gives an invalid
        // index.
        if (row >= own) {
            if (row - own >= int(m_entries.size()) || column < 0 || column >= ColumnCount)
                return {};
            return createIndex(row, column, &kAddedRow);
        }
    }
    // An added parent maps to an invalid source index, which stands for the root; passed on, it
    // would show the top-level rows as children of the name. rowCount() and columnCount() guard
    // against the same.
    if (IsAdded(parent))
        return {};
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex UndecodableNamesModel::parent(const QModelIndex &child) const
{
    if (IsAdded(child))
        return mapFromSource(m_folder);
    return QIdentityProxyModel::parent(child);
}

QModelIndex UndecodableNamesModel::sibling(int row, int column, const QModelIndex &index) const
{
    // Goes through this class's index() and parent(), so that a step from a source row to an added
    // one, or between added ones, works; the source knows no such siblings.
    return this->index(row, column, parent(index));
}

int UndecodableNamesModel::rowCount(const QModelIndex &parent) const
{
    if (IsAdded(parent))
        return 0;
    const int own = QIdentityProxyModel::rowCount(parent);
    return HoldsAdded(parent) ? own + int(m_entries.size()) : own;
}

int UndecodableNamesModel::columnCount(const QModelIndex &parent) const
{
    return IsAdded(parent) ? 0 : QIdentityProxyModel::columnCount(parent);
}

bool UndecodableNamesModel::hasChildren(const QModelIndex &parent) const
{
    if (IsAdded(parent))
        return false;
    // A folder whose names are all added has no rows in the source, yet it has children here.
    return HoldsAdded(parent) || QIdentityProxyModel::hasChildren(parent);
}

bool UndecodableNamesModel::canFetchMore(const QModelIndex &parent) const
{
    return !IsAdded(parent) && QIdentityProxyModel::canFetchMore(parent);
}

QModelIndex UndecodableNamesModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // The base class would hand the row's internal pointer to the source, which would take the
    // address of kAddedRow for one of its nodes.
    if (IsAdded(proxyIndex))
        return {};
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant UndecodableNamesModel::data(const QModelIndex &index, int role) const
{
    const DialogEntry *entry = Entry(index);
    // An added row without an entry gets no data, and is not passed to the base class, as it has
    // no source row.
    if (entry == nullptr)
        return IsAdded(index) ? QVariant() : QIdentityProxyModel::data(index, role);
    const QString name = FieldText(entry->Name);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return name;
        case SizeColumn:
            return entry->IsFolder ? QString()
                                   : QLocale::system().formattedDataSize(qint64(entry->Size));
        case TypeColumn:
            // As Qt's model names a file's type: by its MIME type, here found from the name.
            return entry->IsFolder ? QStringLiteral("Folder")
                                   : QMimeDatabase()
                                         .mimeTypeForFile(name, QMimeDatabase::MatchExtension)
                                         .comment();
        case DateColumn:
            return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(entry->ModifiedSeconds),
                                              QLocale::ShortFormat);
        }
        break;
    case Qt::DecorationRole:
        // The icon is asked for by kind, not by path, so the file itself is not looked up.
        if (index.column() == NameColumn)
            return FileSystem()->iconProvider()->icon(entry->IsFolder
                                                          ? QAbstractFileIconProvider::Folder
                                                          : QAbstractFileIconProvider::File);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        break;
    // The file system model's own roles are answered too, so that code asking a row for its path
    // or name need not tell added rows apart.
    case QFileSystemModel::FilePathRole:
        return PathOf(entry->Name);
    case QFileSystemModel::FileNameRole:
        return name;
    }
    return {};
}

QMap<int, QVariant> UndecodableNamesModel::itemData(const QModelIndex &index) const
{
    if (!IsAdded(index))
        return QIdentityProxyModel::itemData(index);
    // This version gathers the values through data(), which answers for added rows from their
    // entries.
    return QAbstractItemModel::itemData(index);
}

Qt::ItemFlags UndecodableNamesModel::flags(const QModelIndex &index) const
{
    // Selectable and enabled let a click choose the name; never having children agrees with
    // rowCount() and hasChildren(), for folders as well.
    if (IsAdded(index))
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return QIdentityProxyModel::flags(index);
}
