// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialog_listing.h"

#include "escaped_errors.h"
#include "field_text.h"
#include "left_out_names.h"
#include "qt_file_dialog_names.h"
#include "undecodable_names_model.h"

#include "dialog_entries.h"
#include "lossless_text.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeView>

DialogListing::DialogListing(QFileDialog &dialog, DialogPurpose purpose,
                             const QStringList &filePatterns)
    : QObject(&dialog), m_dialog(dialog), m_purpose(purpose),
      m_model(new UndecodableNamesModel(this)),
      m_nameEdit(dialog.findChild<QLineEdit *>(QLatin1String(kFileNameEdit))),
      m_views{dialog.findChild<QAbstractItemView *>(QLatin1String(kListView)),
              dialog.findChild<QAbstractItemView *>(QLatin1String(kTreeView))}
{
    for (const QString &pattern : filePatterns)
        m_filePatterns.push_back(FieldBytes(pattern));
    dialog.setProxyModel(m_model);
    m_leftOut = new LeftOutNames(*static_cast<QFileSystemModel *>(m_model->sourceModel()),
                                 qobject_cast<QTreeView *>(m_views[1].data()), this);
    for (const QPointer<QAbstractItemView> &view : m_views) {
        if (view == nullptr)
            continue;
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    if (m_purpose == DialogPurpose::SaveFile && m_nameEdit != nullptr)
        m_nameEdit->installEventFilter(this);
    // The views share one selection model; Qt fills the name field from it first, but only with
    // the names of its own rows, and for the save dialog only with files.
    if (m_views[0] != nullptr)
        connect(m_views[0]->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { CatchEscapedErrors([this] { PutSelectedName(); }); });
}

void DialogListing::Start()
{
    Refresh();
    connect(static_cast<QFileSystemModel *>(m_model->sourceModel()),
            &QFileSystemModel::rootPathChanged, this,
            [this] { CatchEscapedErrors([this] { Refresh(); }); });
}

// One reading of the folder: the names that are not valid UTF-8 are added to Qt's listing, the
// others expected in it.
void DialogListing::Refresh()
{
    const QString folder = m_dialog.directory().absolutePath();
    std::vector<DialogEntry> undecodable;
    QStringList valid;
    for (DialogEntry &entry : DialogEntries(FieldBytes(folder), m_filePatterns)) {
        if (IsValidUtf8(entry.Name))
            valid << FieldText(entry.Name);
        else
            undecodable.push_back(std::move(entry));
    }
    m_model->ShowFolder(folder, std::move(undecodable));
    m_leftOut->Expect(folder, std::move(valid));
}

// Whether the row is an added name that the dialog takes as chosen.
bool DialogListing::Chooses(const QModelIndex &index) const
{
    return m_model->IsAdded(index) &&
           (m_purpose == DialogPurpose::ChooseFolder || !m_model->IsAddedFolder(index));
}

// What an added row puts into the name field: its name, and a folder's in the save dialog with
// a "/" after it, for the name of the image in it to follow.
QString DialogListing::NameToPut(const QModelIndex &index) const
{
    const QString name = index.siblingAtColumn(0).data().toString();
    return m_purpose == DialogPurpose::SaveFile && m_model->IsAddedFolder(index) ? name + '/'
                                                                                 : name;
}

void DialogListing::PutSelectedName()
{
    const QModelIndexList rows = m_views[0]->selectionModel()->selectedRows();
    if (rows.size() != 1 || !m_model->IsAdded(rows[0]) || m_nameEdit == nullptr ||
        m_nameEdit->hasFocus())
        return;
    m_nameEdit->setText(NameToPut(rows[0]));
}

bool DialogListing::eventFilter(QObject *watched, QEvent *event)
{
    return CatchEscapedErrors(false, [&] {
        if (watched == m_nameEdit && event->type() == QEvent::FocusIn)
            return KeepFolderInName(static_cast<QFocusEvent *>(event));
        return TakeActivation(watched, event);
    });
}

// A folder's name and "/" stays in the save dialog's name field only for a folder that cannot be
// entered, for the image's name to be typed after it, as it would be typed in a folder entered.
// Qt's line edit selects its whole text when the focus comes by a key (Alt+N, Tab), and what is
// typed next would replace the folder: here the cursor goes after it instead.
bool DialogListing::KeepFolderInName(QFocusEvent *event)
{
    static_cast<QObject *>(m_nameEdit)->event(event);
    if (m_nameEdit->text().endsWith(QLatin1Char('/'))) {
        m_nameEdit->deselect();
        m_nameEdit->end(false);
    }
    return true;
}

bool DialogListing::TakeActivation(QObject *watched, QEvent *event)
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
