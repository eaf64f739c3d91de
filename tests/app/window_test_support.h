// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for driving the window in-process: answering modal boxes and dialogs, and a stand-in
// xterm that records the arguments it was given.
#pragma once

#include "child_process.h"
#include "quillpress_application.h"
#include "stand_in.h"
#include "temp_dir.h"
#include "when_modal_opens.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QEvent;
class QFileDialog;
class QLineEdit;
class QModelIndex;
class QWidget;

// The text, title and icon of a message box that the action opens, which is then answered with
// the button that carries the given text.
struct ShownBox
{
    QString Title;
    QString Text;
    int Icon = 0;
    bool Shown = false;
    // How far the box's centre lay from the centre of its screen, in pixels.
    int OffCentre = -1;
};
ShownBox AnswerBox(const std::function<void()> &action, const QString &buttonText = "OK");

// How a file dialog is answered: Return in its name field, a click on its accept button
// ("Choose", "Save"), or Escape.
enum class DialogAnswer { Return, AcceptButton, Escape };

// While the object lives, notes each folder that a file dialog of the application has read in
// full, so that a test can wait until a dialog is ready for the user: its list shows what it
// will show, and its name field has the keyboard focus. Until then the dialog may still write
// into the field: it puts the names selected in its list there while the field has no focus.
class FileDialogWatch : public QObject
{
public:
    FileDialogWatch();
    ~FileDialogWatch() override;

    // Waits up to 5 seconds until the modal window, a file dialog, has read the folder it shows
    // and its name field has the keyboard focus; false, with what it waited for in failure, when
    // not (or when the window is no file dialog).
    bool WaitUntilReady(QWidget &modal, QString &failure);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_read;
};

// The file dialog's view that is shown, its list or its detail view; null when neither is.
QAbstractItemView *ShownView(QWidget *dialog);

// The first column of the row that the view lists as shown below its root; invalid when none is.
QModelIndex RowNamed(QAbstractItemView *view, const QString &shown);

// What the view lists below its root, row by row.
QStringList ListedRows(QAbstractItemView *view);

// Types text into the file name field of the dialog that the action opens, once the dialog has
// read its folder, in place of what the dialog put there (a null text leaves that), and answers
// it. Returns an empty text when the dialog closed on the answer; when it stayed open it is
// rejected after 5 seconds, and the text tells which answer it did not take.
QString TypeIntoDialog(const std::function<void()> &action, const QString &text,
                       DialogAnswer answer = DialogAnswer::Return);

// Answers the open file dialog so; returns how, for a message, or an empty text when the answer
// is a click on its accept button and it has none.
QString AnswerFileDialog(QWidget &dialog, QLineEdit &nameEdit, DialogAnswer answer);

// The steps a test takes in an open file dialog, once it is ready for the user: an empty text
// when they went as meant, else what went wrong.
using DialogSteps =
    std::function<QString(QFileDialog &dialog, QAbstractItemView &view, QLineEdit &nameEdit)>;

// Opens the dialog of the button and takes the steps in it; the dialog is closed after them
// when they left it open. Returns what went wrong, or an empty text.
QString InDialog(QAbstractButton *button, const DialogSteps &steps);

// A stand-in xterm first on the search path while the object lives (see StandIns); what a press
// started is ended when it goes (see ChildrenEnded). Recording:
// it records the arguments it was given and exits with 0. RunningTheBuilder: like the real
// terminal it runs the program after "-e" with exec, no shell, and a stand-in mkisofs beside it
// records its arguments instead.
class StandInTerminal
{
public:
    enum class Mode { Recording, RunningTheBuilder };
    explicit StandInTerminal(Mode mode = Mode::Recording);

    // Whether it ran, and the arguments and descriptors of its last run (Recording).
    bool Ran() const;
    QList<QByteArray> Arguments() const;
    QList<int> Descriptors() const;

private:
    StandIns m_standIns;
    // Goes first, while the stand-ins are still first on the search path.
    ChildrenEnded m_children;
};

// The main of a window test program: the application made as the program makes it, with Qt's
// saved dialog state in a folder of its own (XDG_CONFIG_HOME, which Qt reads when the application
// is made), every modal window bounded, and the functions of a Test run.
template <typename Test>
int RunWindowTest(int argc, char **argv,
                  std::chrono::seconds modalBound = ModalWindowBound::kDefaultBound)
{
    const TempDir configHome;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome.Path()));
    QuillpressApplication application(argc, argv);
    const ModalWindowBound bound(modalBound);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
