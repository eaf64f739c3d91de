// SPDX-License-Identifier: GPL-2.0-or-later
#include "file_dialogs.h"

#include "save_path.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The typed name as an absolute path: "~" stands for the home folder, a relative name is taken
// in the dialog's folder, "." and ".." are resolved. Nothing typed names the folder shown.
QString ResolveTyped(const QFileDialog &dialog, const QString &typed)
{
    QString path = typed;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    path = dialog.directory().absoluteFilePath(path);
    return QDir::cleanPath(path);
}

// Whether what was typed only moves between folders: it ends in "/" or its last part is "." or
// "..". A typed name of an existing folder is chosen, not entered.
bool IsFolderStep(const QString &typed)
{
    const QString last = typed.section(QLatin1Char('/'), -1);
    return last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..");
}

// Qt's own dialog, whose accepting is decided here rather than by its file mode.
class FileDialog : public QFileDialog
{
public:
    enum class Purpose { ChooseFolder, SaveFile };

    FileDialog(Purpose purpose, const QString &title) : m_purpose(purpose)
    {
        setWindowTitle(title);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
        if (purpose == Purpose::ChooseFolder) {
            // Directory mode keeps a typed folder name from being entered instead of chosen;
            // files stay listed beside the folders.
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, false);
        } else {
            setFileMode(QFileDialog::AnyFile);
            setAcceptMode(QFileDialog::AcceptSave);
        }
    }

    QString ChosenPath;
    QString DefaultExt;

    void accept() override
    {
        auto *nameEdit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = nameEdit != nullptr ? nameEdit->text() : QString();
        const QString path = ResolveTyped(*this, typed);
        if (m_purpose == Purpose::SaveFile) {
            if (typed.isEmpty())
                return;
            if (IsFolderStep(typed) && QFileInfo(path).isDir()) {
                setDirectory(path);
                nameEdit->clear();
                return;
            }
            ChosenPath = QString::fromStdString(
                CompleteDefaultExtension(path.toStdString(), DefaultExt.toStdString()));
        } else {
            ChosenPath = path;
        }
        QDialog::accept();
    }

private:
    Purpose m_purpose;
};

// "ISO|*.iso" as Qt writes a name filter: "ISO (*.iso)".
QString QtNameFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

} // namespace

void PathDialog::PrepareStart(QFileDialog &dialog) const
{
    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else if (!m_lastAcceptedFolder.isEmpty()) {
        dialog.setDirectory(m_lastAcceptedFolder);
    } else {
        dialog.setDirectory(QDir::currentPath());
    }
}

bool PathDialog::Finish(bool accepted, const QString &path)
{
    if (!accepted) {
        FileName.clear();
        return false;
    }
    FileName = path;
    m_lastAcceptedFolder = QFileInfo(path).absolutePath();
    return true;
}

bool SelectDirectoryDialog::Execute()
{
    FileDialog dialog(FileDialog::Purpose::ChooseFolder, Title);
    PrepareStart(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return Finish(accepted, dialog.ChosenPath);
}

bool SaveDialog::Execute()
{
    FileDialog dialog(FileDialog::Purpose::SaveFile, Title);
    dialog.DefaultExt = DefaultExt;
    dialog.setNameFilter(QtNameFilter(Filter));
    PrepareStart(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return Finish(accepted, dialog.ChosenPath);
}
