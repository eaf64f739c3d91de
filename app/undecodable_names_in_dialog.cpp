// SPDX-License-Identifier: GPL-2.0-or-later
#include "undecodable_names_in_dialog.h"

#include "qt_file_dialog_names.h"
#include "undecodable_names_model.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeView>

namespace {

// The shell patterns of a name filter: "ISO (*.iso)" gives "*.iso".
QStringList Patterns(const QString &filter)
{
    QString patterns = filter;
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = filter.mid(open + 1, close - open - 1);
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

UndecodableNamesInDialog::UndecodableNamesInDialog(QFileDialog &dialog, Purpose purpose)
    : QObject(&dialog), m_dialog(dialog), m_purpose(purpose),
      m_model(new UndecodableNamesModel(this)),
      m_nameEdit(dialog.findChild<QLineEdit *>(QLatin1String(kFileNameEdit))),
      m_views{dialog.findChild<QAbstractItemView *>(QLatin1String(kListView)),
              dialog.findChild<QAbstractItemView *>(QLatin1String(kTreeView))}
{
    dialog.setProxyModel(m_model);
    connect(static_cast<QFileSystemModel *>(m_model->sourceModel()),
            &QFileSystemModel::directoryLoaded, this, &UndecodableNamesInDialog::HandBack);
    for (const QPointer<QAbstractItemView> &view : m_views) {
        if (view == nullptr)
            continue;
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    // The views share one selection model; Qt fills the name field from it first, but only with
    // the names of its own rows, and for the save dialog only with files.
    if (m_views[0] != nullptr)
        connect(m_views[0]->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &UndecodableNamesInDialog::PutSelectedName);
}

void UndecodableNamesInDialog::Start()
{
    Refresh();
    connect(static_cast<QFileSystemModel *>(m_model->sourceModel()),
            &QFileSystemModel::rootPathChanged, this, &UndecodableNamesInDialog::Refresh);
}

void UndecodableNamesInDialog::Refresh()
{
    m_model->ShowFolder(m_dialog.directory().absolutePath(),
                        m_purpose == Purpose::SaveFile ? Patterns(m_dialog.selectedNameFilter())
                                                       : QStringList());
}

void UndecodableNamesInDialog::HandBack(const QString &loadedFolder)
{
    if (!m_model->HandBackLeftOutNames(loadedFolder))
        return;
    // Qt's model sorts the names it reads itself, not those it was asked for, and it sorts its
    // rows again only for a new column or root path: for another order it reverses them (Qt 6.8;
    // seen in a folder whose first name in `ls -U` is not UTF-8, entered a second time: the names
    // handed back stay in the system's order under a sorted header). So it is sorted by another
    // column first, then as the header shows.
    auto *treeView = qobject_cast<QTreeView *>(m_views[1].data());
    if (treeView == nullptr)
        return;
    const int column = treeView->header()->sortIndicatorSection();
    const Qt::SortOrder order = treeView->header()->sortIndicatorOrder();
    QAbstractItemModel *fileSystem = m_model->sourceModel();
    fileSystem->sort((column + 1) % fileSystem->columnCount(), order);
    fileSystem->sort(column, order);
}

// Whether the row is an added name that the dialog takes as chosen.
bool UndecodableNamesInDialog::Chooses(const QModelIndex &index) const
{
    return m_model->IsAdded(index) &&
           (m_purpose == Purpose::ChooseFolder || !m_model->IsAddedFolder(index));
}

// What an added row puts into the name field: its name, and a folder's in the save dialog with
// a "/" after it, for the name of the image in it to follow.
QString UndecodableNamesInDialog::NameToPut(const QModelIndex &index) const
{
    const QString name = index.siblingAtColumn(0).data().toString();
    return m_purpose == Purpose::SaveFile && m_model->IsAddedFolder(index) ? name + '/' : name;
}

void UndecodableNamesInDialog::PutSelectedName()
{
    const QModelIndexList rows = m_views[0]->selectionModel()->selectedRows();
    if (rows.size() != 1 || !m_model->IsAdded(rows[0]) || m_nameEdit == nullptr ||
        m_nameEdit->hasFocus())
        return;
    m_nameEdit->setText(NameToPut(rows[0]));
}

bool UndecodableNamesInDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Qt would enter an activated row's folder through its own model, where an added row has
    // none: it would go to the top of the file system instead. Activating an added row is
    // handled here, as a choice of its name.
    // Only input is looked at: other events, such as those of a view being destroyed, pass.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease &&
        type != QEvent::KeyPress)
        return false;
    QModelIndex index;
    for (const QPointer<QAbstractItemView> &view : m_views) {
        if (view == nullptr)
            continue;
        if (watched == view->viewport() && type != QEvent::KeyPress) {
            const bool singleClick =
                view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr,
                                         view) != 0;
            if (type == QEvent::MouseButtonDblClick || singleClick)
                index = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        } else if (watched == view && type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                index = view->currentIndex();
        }
    }
    if (!m_model->IsAdded(index))
        return false;
    if (m_nameEdit == nullptr)
        return true;
    m_nameEdit->setText(NameToPut(index));
    // Through QDialog, whose accept is public; the dialog's own runs.
    if (Chooses(index))
        static_cast<QDialog &>(m_dialog).accept();
    return true;
}
