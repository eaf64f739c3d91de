// SPDX-License-Identifier: GPL-2.0-or-later
#include "left_out_names.h"

#include "escaped_errors.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSet>
#include <QTreeView>

LeftOutNames::LeftOutNames(QFileSystemModel &fileSystem, QTreeView *detailView, QObject *parent)
    : QObject(parent), m_fileSystem(fileSystem), m_detailView(detailView)
{
    connect(&fileSystem, &QFileSystemModel::directoryLoaded, this,
            [this](const QString &folder) { CatchEscapedErrors([&] { FolderLoaded(folder); }); });
}

void LeftOutNames::Expect(const QString &folder, QStringList validNames)
{
    m_folderIndex = m_fileSystem.index(folder);
    m_validNames = std::move(validNames);
    if (m_folderIndex.isValid() && m_read.contains(m_folderIndex) && HandBack())
        SortAgain();
}

void LeftOutNames::FolderLoaded(const QString &loadedFolder)
{
    const QModelIndex loaded = m_fileSystem.index(loadedFolder);
    if (loaded.isValid())
        m_read.insert(loaded);
    if (!m_folderIndex.isValid() || loaded != m_folderIndex)
        return;
    if (HandBack())
        SortAgain();
}

// Asks Qt's model for each expected name it left out; it takes in a path it is asked for that
// exists, and lists it, unsorted. Returns whether there was any.
bool LeftOutNames::HandBack()
{
    QSet<QString> listed;
    for (int row = 0; row < m_fileSystem.rowCount(m_folderIndex); ++row)
        listed.insert(m_fileSystem.fileName(m_fileSystem.index(row, 0, m_folderIndex)));
    const QDir folder(m_fileSystem.filePath(m_folderIndex));
    bool handed = false;
    for (const QString &name : std::as_const(m_validNames)) {
        if (!listed.contains(name))
            handed |= m_fileSystem.index(folder.filePath(name)).isValid();
    }
    return handed;
}

// Qt's model sorts the names it reads itself, not those it was asked for, and it sorts its rows
// again only for a new column or root path: for another order it reverses them (Qt 6.8; seen in a
// folder whose first name in `ls -U` is not UTF-8, entered a second time: the names handed back
// stay in the system's order under a sorted header). So it is sorted by another column first,
// then as the header shows.
void LeftOutNames::SortAgain()
{
    if (m_detailView == nullptr)
        return;
    const int column = m_detailView->header()->sortIndicatorSection();
    const Qt::SortOrder order = m_detailView->header()->sortIndicatorOrder();
    m_fileSystem.sort((column + 1) % m_fileSystem.columnCount(), order);
    m_fileSystem.sort(column, order);
}
