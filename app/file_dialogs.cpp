// SPDX-License-Identifier: GPL-2.0-or-later
#include "file_dialogs.h"

#include "dialog_listing.h"
#include "escaped_errors.h"
#include "field_text.h"
#include "qt_file_dialog_names.h"

#include "dialog_start.h"
#include "save_path.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

// The typed name as an absolute path: "~" stands for the home folder, a relative name is taken
// in the dialog's folder, "." and ".." are resolved, and a final "/" stays as typed. Nothing
// typed names the folder shown.
QString ResolveTyped(const QFileDialog &dialog, const QString &typed)
{
    QString path = typed;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    path = QDir::cleanPath(dialog.directory().absoluteFilePath(path));
    if (typed.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Whether what was typed only moves between folders: it ends in "/" or its last part is "." or
// "..". A typed name of an existing folder is chosen, not entered.
bool IsFolderStep(const QString &typed)
{
    const QString last = typed.section(QLatin1Char('/'), -1);
    return last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..");
}

// Keeps a button enabled whatever its owner sets.
class StayEnabled : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        CatchEscapedErrors([watched, event] {
            auto *button = static_cast<QWidget *>(watched);
            if (event->type() == QEvent::EnabledChange && !button->isEnabled())
                button->setEnabled(true);
        });
        return false;
    }
};

// Qt's own dialog, whose accepting is decided here rather than by its file mode.
class FileDialog : public QFileDialog
{
public:
    // Lists files only where one of the shell patterns matches, all when there are none.
    FileDialog(DialogPurpose purpose, const QString &title, const QStringList &filePatterns = {})
        : m_purpose(purpose)
    {
        setWindowTitle(title);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
        if (purpose == DialogPurpose::ChooseFolder) {
            // Directory mode keeps a typed folder name from being entered instead of chosen;
            // files stay listed beside the folders.
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, false);
            // GTK's and KDE's platform themes label Cancel "&Cancel", which would share Alt+C
            // with "&Choose"; Escape cancels the chooser.
            setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
            // Qt enables the accept button only while the name field names a folder, but the
            // chooser accepts whatever the field holds, a file or a name that does not exist.
            auto *buttons = findChild<QDialogButtonBox *>(QLatin1String(kButtonBox));
            if (QPushButton *choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr) {
                choose->installEventFilter(new StayEnabled(choose));
                choose->setEnabled(true);
            }
        } else {
            setFileMode(QFileDialog::AnyFile);
            setAcceptMode(QFileDialog::AcceptSave);
        }
        m_listing = new DialogListing(*this, purpose, filePatterns);
    }

    // Lists the names Qt leaves out in the folder shown, once the dialog is set.
    void CompleteListing() { m_listing->Start(); }

    QString ChosenPath;
    QString DefaultExt;
    // The working directory's name and "/" that the chooser opened with, if any.
    QString WorkingFolderName;

    void accept() override
    {
        CatchEscapedErrors([this] { Accept(); });
    }

private:
    // Closes the dialog as accepted with the chosen path, or enters a folder.
    void Accept()
    {
        auto *nameEdit = findChild<QLineEdit *>(QLatin1String(kFileNameEdit));
        const QString typed = nameEdit != nullptr ? nameEdit->text() : QString();
        const QString path = ResolveTyped(*this, typed);
        if (m_purpose == DialogPurpose::SaveFile) {
            if (typed.isEmpty())
                return;
            if (IsFolderStep(typed)) {
                const std::string folder = FieldBytes(path);
                if (CanShowFolder(folder)) {
                    setDirectory(path);
                    nameEdit->clear();
                    return;
                }
                // A folder whose path is not UTF-8 cannot be entered, as Qt cannot list it: the
                // name field keeps it, for the image's name to be typed after it, as a click on
                // it leaves it. It is no image, as no folder that can be entered is.
                if (IsFolderPath(folder))
                    return;
            }
            ChosenPath =
                FieldText(CompleteDefaultExtension(FieldBytes(path), FieldBytes(DefaultExt)));
        } else if (!WorkingFolderName.isEmpty() && typed == WorkingFolderName) {
            // Accepted as it opened, the chooser gives the working directory as it does where
            // it can show it, in the folder's place: without a final "/".
            ChosenPath = path.chopped(1);
        } else {
            ChosenPath = path;
        }
        // The name field's completion list is a window of its own that Return can leave open;
        // open while the dialog closes, it would take the next click in the main window to
        // close itself.
        if (QCompleter *completer = nameEdit != nullptr ? nameEdit->completer() : nullptr)
            completer->popup()->hide();
        QDialog::accept();
    }

    DialogPurpose m_purpose;
    DialogListing *m_listing;
};

// The dialog's filter "ISO|*.iso": as Qt writes a name filter, "ISO (*.iso)", and its shell
// patterns, "*.iso"; without a "|", the whole is both.
struct NameFilter
{
    QString QtFilter;
    QStringList Patterns;
};

NameFilter ParseNameFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    const QString patterns = filter.mid(bar + 1); // the whole without a "|"
    const QString qtFilter =
        bar < 0 ? filter : filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    return {qtFilter, patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

} // namespace

void PrepareDialogs()
{
    // Qt's file dialogs keep their view, history, sidebar and last folder in the user's
    // QtProject.conf and read them back in every later dialog. The program keeps no settings, so
    // Qt's settings live under a path where no file can be made or read: /dev/null is no folder.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
    // Qt makes a dialog of the platform theme's beside each of its own dialogs unless the
    // application asks for none; GTK's file chooser would make ~/.config/gtk-3.0 and
    // ~/.local/share in a fresh home, though the program shows only Qt's own.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

QString PathDialog::PrepareStart(QFileDialog &dialog) const
{
    const QString &start = FileName.isEmpty() ? m_lastAccepted : FileName;
    // The folder of the path may be gone, or Qt unable to list it as its path is not UTF-8; the
    // dialog then shows the nearest one above it that it can list, and the name field holds the
    // rest, so that the starting name accepted as it stands is the path. So it is for the working
    // directory, by its bytes (QDir::currentPath() replaces those that are not UTF-8).
    const DialogStart place =
        start.isEmpty() ? FolderStart(WorkingFolder()) : StartingPlace(FieldBytes(start));
    dialog.setDirectory(FieldText(place.Folder));
    // After a cancel the dialog opens in the folder of the last accepted path, with no name.
    if (start.isEmpty() || !FileName.isEmpty()) {
        if (auto *nameEdit = dialog.findChild<QLineEdit *>(QLatin1String(kFileNameEdit)))
            nameEdit->setText(FieldText(place.Name));
    }
    return start.isEmpty() ? FieldText(place.Name) : QString();
}

bool PathDialog::Finish(bool accepted, const QString &path)
{
    if (!accepted) {
        FileName.clear();
        return false;
    }
    FileName = path;
    m_lastAccepted = path;
    return true;
}

bool SelectDirectoryDialog::Execute()
{
    FileDialog dialog(DialogPurpose::ChooseFolder, Title);
    dialog.WorkingFolderName = PrepareStart(dialog);
    dialog.CompleteListing();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return Finish(accepted, dialog.ChosenPath);
}

bool SaveDialog::Execute()
{
    const NameFilter filter = ParseNameFilter(Filter);
    FileDialog dialog(DialogPurpose::SaveFile, Title, filter.Patterns);
    dialog.DefaultExt = DefaultExt;
    dialog.setNameFilter(filter.QtFilter);
    // "*.iso" selects names that end in ".iso", not ".ISO".
    dialog.setFilter(dialog.filter() | QDir::CaseSensitive);
    PrepareStart(dialog);
    dialog.CompleteListing();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return Finish(accepted, dialog.ChosenPath);
}
