// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_test_support.h"

#include "qt_file_dialog_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

// Drives modal message boxes and file dialogs from inside the test's own process, and sets up the
// programs that stand in for a terminal. A modal window keeps its caller waiting until it ends, so
// each driver first sets up a WhenModalOpens callback and only then runs the action or clicks the
// button. The callback works the window and writes into a local of the driver, which is returned
// once the action is over. The file dialog drivers also create a FileDialogWatch beforehand,
// because its event filter must see the dialog's Show event to learn which folders get read.
ShownBox AnswerBox(const std::function<void()> &action, const QString &buttonText)
{
    ShownBox shown;
    const WhenModalOpens answer([&shown, buttonText](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Any other modal window is closed so that the action can return; the result then keeps
        // its defaults, Shown false and OffCentre -1.
        if (box == nullptr) {
            modal->close();
            return;
        }
        // Everything is copied out before a button is clicked, as the box may be gone once the
        // action has returned.
        shown.Shown = true;
        shown.Title = box->windowTitle();
        shown.Text = box->text();
        shown.Icon = box->icon();
        // The box is placed as it is shown; the X server's report of where it was mapped first
        // may still come in after that, and for a moment Qt takes it as the box's place. So its
        // place is read once it has settled there, or as it is after a second.
        const auto offCentre = [box] {
            return (box->geometry().center() - box->screen()->geometry().center())
                .manhattanLength();
        };
        // The distance adds both axes: a centre 3 pixels right and 2 down counts as 5. The limit
        // of 1 thus allows a single pixel along one axis, which integer centres can differ by
        // through rounding.
        if (!QTest::qWaitFor([&] { return offCentre() <= 1; }, 1000))
            qWarning("the box had not settled at the centre of its screen after 1 s");
        shown.OffCentre = offCentre();
        for (QAbstractButton *button : box->buttons()) {
            // The mnemonic mark is taken out of a copy of the label, so "&OK" matches "OK" and the
            // button keeps its text.
            if (button->text().remove('&') == buttonText) {
                button->click();
                return;
            }
        }
        // No button carries the text: the box is closed all the same, and the caller still gets
        // Shown true with what was read.
        box->close();
    });
    action();
    return shown;
}

FileDialogWatch::FileDialogWatch()
{
    // Installed on the application object, the filter sees the events of every widget in the main
    // thread, so it needs no pointer to a dialog that does not exist yet.
    qApp->installEventFilter(this);
}

FileDialogWatch::~FileDialogWatch()
{
    qApp->removeEventFilter(this);
}

bool FileDialogWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog reads its folder in the background and hears of it in the event loop, which runs
    // only once the dialog is shown: connecting at its Show misses nothing.
    auto *dialog = qobject_cast<QFileDialog *>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr) {
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
            connect(model, &QFileSystemModel::directoryLoaded, this,
                    [this](const QString &path) { m_read << QDir::cleanPath(path); });
        }
    }
    // False lets the event go on to its receiver; the filter only listens.
    return false;
}

bool FileDialogWatch::WaitUntilReady(QWidget &modal, QString &failure)
{
    auto *fileDialog = qobject_cast<QFileDialog *>(&modal);
    if (fileDialog == nullptr) {
        failure = "the modal window is no file dialog";
        return false;
    }
    const QFileDialog &dialog = *fileDialog;
    const QString folder = QDir::cleanPath(dialog.directory().absolutePath());
    const auto *nameEdit = dialog.findChild<QLineEdit *>(kFileNameEdit);
    const auto ready = [&] {
        return m_read.contains(folder) && nameEdit != nullptr && nameEdit->hasFocus();
    };
    // A dialog that closes ends the wait early, so ready() is asked again to tell that from
    // success. The checks below then name the first condition that was not met.
    if (QTest::qWaitFor([&] { return ready() || !dialog.isVisible(); }, 5000) && ready())
        return true;
    if (!dialog.isVisible())
        failure = "the dialog closed before it was ready";
    else if (!m_read.contains(folder))
        failure = "the dialog had not read its folder " + folder + " after 5 s";
    else
        failure = "the dialog's name field did not have the keyboard focus after 5 s";
    return false;
}

QAbstractItemView *ShownView(QWidget *dialog)
{
    for (auto *view : dialog->findChildren<QAbstractItemView *>()) {
        const QString name = view->objectName();
        // The dialog has both views at once and shows one of them; the names keep out its other
        // item views.
        if ((name == kListView || name == kTreeView) && view->isVisible())
            return view;
    }
    return nullptr;
}

QModelIndex RowNamed(QAbstractItemView *view, const QString &shown)
{
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        // The match is on the whole displayed text, case included, and the first such row wins.
        if (index.data().toString() == shown)
            return index;
    }
    return {};
}

QStringList ListedRows(QAbstractItemView *view)
{
    QStringList listed;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        listed << view->model()->index(row, 0, root).data().toString();
    return listed;
}

QString InDialog(QAbstractButton *button, const DialogSteps &steps)
{
    QString failure;
    FileDialogWatch watch;
    const WhenModalOpens answer([&](QWidget *opened) {
        auto *dialog = qobject_cast<QFileDialog *>(opened);
        QAbstractItemView *view = ShownView(opened);
        auto *nameEdit = opened->findChild<QLineEdit *>(kFileNameEdit);
        if (dialog == nullptr || view == nullptr || nameEdit == nullptr)
            failure = "the dialog has no shown list or name field";
        else if (watch.WaitUntilReady(*opened, failure))
            failure = steps(*dialog, *view, *nameEdit);
        // Reached on success and failure alike: a dialog left open would keep the click below from
        // returning.
        if (opened->isVisible())
            opened->close();
    });
    button->click();
    return failure;
}

QString AnswerFileDialog(QWidget &dialog, QLineEdit &nameEdit, DialogAnswer answer)
{
    if (answer == DialogAnswer::Escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return "Escape";
    }
    if (answer == DialogAnswer::Return) {
        QTest::keyClick(&nameEdit, Qt::Key_Return);
        return "Return";
    }
    auto *buttons = dialog.findChild<QDialogButtonBox *>(kButtonBox);
    for (QAbstractButton *button : buttons ? buttons->buttons() : QList<QAbstractButton *>()) {
        // The role finds the button whatever its label says.
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton);
            return "a click on its button " + button->text();
        }
    }
    return {};
}

QString TypeIntoDialog(const std::function<void()> &action, const QString &text,
                       DialogAnswer answer)
{
    QString failure;
    FileDialogWatch watch;
    const WhenModalOpens answerIt([text, answer, &failure, &watch](QWidget *dialog) {
        auto *nameEdit = dialog->findChild<QLineEdit *>(kFileNameEdit);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(kButtonBox);
        if (nameEdit == nullptr || buttons == nullptr) {
            failure = "the dialog has no name field or no buttons";
            dialog->close();
            return;
        }
        // The dialog fills its name field once it has read its folder; typing starts after that.
        if (!watch.WaitUntilReady(*dialog, failure)) {
            dialog->close();
            return;
        }
        // Null and empty differ: QString() keeps the dialog's own name, while "" clears the field
        // and types nothing.
        if (!text.isNull()) {
            nameEdit->clear();
            QTest::keyClicks(nameEdit, text);
        }
        const QString how = AnswerFileDialog(*dialog, *nameEdit, answer);
        if (how.isEmpty()) {
            failure = "the dialog has no accept button";
            dialog->close();
            return;
        }
        // The wait runs the event loop, so a dialog that closes a little after the answer still
        // counts as having taken it.
        if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000)) {
            failure = "the dialog stayed open after " + how + " with \"" + nameEdit->text() +
                      "\" in its name field";
            dialog->close();
        }
    });
    action();
    return failure;
}

StandInTerminal::StandInTerminal(Mode mode)
{
    if (mode == Mode::Recording) {
        m_standIns.AddRecorder("xterm");
    } else {
        // This xterm passes control to the program after "-e", so the recording is left to mkisofs
        // at the end of that chain.
        m_standIns.AddRunnerAfterE("xterm");
        m_standIns.AddRecorder("mkisofs");
    }
}

bool StandInTerminal::Ran() const
{
    return m_standIns.Runs() > 0;
}

QList<QByteArray> StandInTerminal::Arguments() const
{
    QList<QByteArray> arguments;
    // The bytes are taken over undecoded, so an argument that is not valid UTF-8 can still be
    // compared exactly.
    for (const std::string &argument : m_standIns.Arguments())
        arguments << QByteArray::fromStdString(argument);
    return arguments;
}

QList<int> StandInTerminal::Descriptors() const
{
    // Kept in a local so that begin and end belong to the same vector.
    const std::vector<int> descriptors = m_standIns.Descriptors();
    return QList<int>(descriptors.begin(), descriptors.end());
}
