// SPDX-License-Identifier: GPL-2.0-or-later
// The window's folder chooser and save dialog (app/file_dialogs.cpp), opened by its buttons and
// answered as a user does. Driven in-process on a real X server.
#include "Unit1.h"
#include "environment.h"
#include "qt_file_dialog_names.h"
#include "window_layout.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdio>

// Each test clicks Button1 or Button2 of a real TForm1 and compares what the dialog leaves in the
// edits, in Label4 and in the FileName fields. The click returns only after the dialog has closed,
// so the answer has to be prepared before it: a WhenModalOpens handler is set up first, or the
// click is handed to TypeIntoDialog or InDialog. The handlers run while the click is still in
// progress, store what they see in locals, and the checks follow once it returns. The _data slots
// supply the rows that the tests of the same name fetch.
class FileDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dialogSettings();
    void folderChooser_data();
    void folderChooser();
    void folderChooserCancelChangesNothing();
    void folderChooserStartsWhereTheLastChoiceWas();
    void saveDialog_data();
    void saveDialog();
    void saveDialogCancelChangesNothing();
    void saveDialogListsFoldersAndIsoFiles();
    void dialogsGiveTheirStartingNameBack_data();
    void dialogsGiveTheirStartingNameBack();
    void dialogsCloseTheirCompletionList_data();
    void dialogsCloseTheirCompletionList();
    void dialogsKeepNoSettings_data();
    void dialogsKeepNoSettings();
};

void FileDialogsTest::dialogSettings()
{
    TForm1 form;
    struct Seen
    {
        QString Title;
        QStringList Filters;
        // These three flags start as the opposite of what is checked below. If the window that
        // opens is no QFileDialog, they keep these values and the checks fail instead of passing
        // unnoticed.
        bool Native = true;
        bool FoldersOnly = true;
        bool AsksBeforeReplacing = true;
    };
    // The settings of the dialog that a click on the button opens; it is then cancelled.
    const auto seenAfter = [](QPushButton *button) {
        Seen seen;
        {
            // The handler must exist before the click, and the inner block ends its life before
            // the result is returned.
            const WhenModalOpens answer([&seen](QWidget *dialog) {
                auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
                if (fileDialog != nullptr) {
                    seen.Title = fileDialog->windowTitle();
                    seen.Filters = fileDialog->nameFilters();
                    // Qt's option has the negative sense, so it is turned round here, as is the
                    // one for overwriting.
                    seen.Native = !fileDialog->testOption(QFileDialog::DontUseNativeDialog);
                    seen.FoldersOnly = fileDialog->testOption(QFileDialog::ShowDirsOnly);
                    seen.AsksBeforeReplacing =
                        !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
                }
                // Sent outside the condition, so that a window of another type is dismissed too.
                // Without it the click below would go on waiting.
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            button->click();
        }
        return seen;
    };
    const Seen chooser = seenAfter(form.Button1);
    QCOMPARE(chooser.Title, QString(kChooserTitle));
    QVERIFY(!chooser.Native);
    // The chooser shows files as well as folders, which fits the rows of folderChooser that pick a
    // file.
    QVERIFY(!chooser.FoldersOnly);

    const Seen save = seenAfter(form.Button2);
    QCOMPARE(save.Title, QString(kSaveDialogTitle));
    QCOMPARE(save.Filters, QStringList{"ISO (*.iso)"});
    QVERIFY(!save.Native);
    // An existing image is taken without a question. The rows "existing" and "old.iso" of
    // saveDialog rely on this, as they answer no second window.
    QVERIFY(!save.AsksBeforeReplacing);
}

// The two ways a user accepts a dialog; each row of a dialog's table is taken both ways.
const struct
{
    const char *Name;
    DialogAnswer Answer;
} kAccepting[] = {{"Return", DialogAnswer::Return}, {"button", DialogAnswer::AcceptButton}};

// A size the label shows before the save dialog runs, which nothing there may change.
const QString kShownSize = QStringLiteral("Folder size: 1.00 MB");

// A row for each dialog, in a column "dialog" that DialogButton reads.
void AddDialogRows()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("folder chooser") << "chooser";
    QTest::newRow("save dialog") << "save";
}

// The dialog of a row: "chooser" (Button1) or "save" (Button2).
QPushButton *DialogButton(const TForm1 &form, const QString &dialog)
{
    // Any text other than "chooser" selects the save dialog, so a misspelt row would test Button2.
    return dialog == "chooser" ? form.Button1 : form.Button2;
}

void FileDialogsTest::folderChooser_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::addColumn<bool>("sized");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        // Typed relative to the temporary folder, in which the dialog starts.
        const char *Typed;
        // Appended to the temporary folder's path and a "/". For "tree/sub/../" the step back
        // cancels "sub" and the final slash stays, giving "tree/".
        const char *Expected;
        // True where the path is a folder, whose 3 MB are then shown. A file or a missing name is
        // still accepted but shows 0.00 MB.
        bool Sized;
    } rows[] = {
        {"a folder", "tree", "tree", true},
        {"dots resolved", "tree/sub/../.", "tree", true},
        {"a final slash kept", "tree/", "tree/", true},
        {"dots resolved, the final slash kept", "tree/sub/../", "tree/", true},
        {"a file", "tree/sub/file", "tree/sub/file", false},
        {"a name that does not exist", "missing", "missing", false},
    };
    // Six rows taken two ways make twelve, with names such as "a file, Return".
    for (const auto &row : rows) {
        for (const auto &accepting : kAccepting)
            QTest::addRow("%s, %s", row.Name, accepting.Name)
                << row.Typed << row.Expected << row.Sized << accepting.Answer;
    }
}

void FileDialogsTest::folderChooser()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    QFETCH(bool, sized);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    // The size lies below the folder chosen, in its subfolder.
    MakeDir(dir / "tree");
    MakeDir(dir / "tree/sub");
    // 3 << 20 is 3 * 1048576 = 3145728 bytes, which the label shows as 3.00 MB. The file is two
    // levels below the temporary folder, so the size is right only if subfolders are counted.
    WriteFile(dir / "tree/sub/file", std::string(3 << 20, 'x'));

    TForm1 form;
    // Nothing named "start" exists. Its folder is what matters: the dialog opens there, so the
    // relative names of the rows resolve inside the temporary folder.
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(dir / "start");
    // TypeIntoDialog returns a message when something goes wrong and an empty string otherwise.
    // Comparing with QString() therefore puts the message into the test's output.
    QCOMPARE(TypeIntoDialog([&form] { form.Button1->click(); }, typed, answer), QString());
    const QString expected = QString::fromStdString(dir.Path()) + "/" + expectedRelative;
    QCOMPARE(form.Edit1->text(), expected);
    QCOMPARE(form.Label4->text(), QString(sized ? "Folder size: 3.00 MB" : "Folder size: 0.00 MB"));
}

void FileDialogsTest::folderChooserCancelChangesNothing()
{
    TForm1 form;
    // Both texts differ from anything the chooser would write, so a change made in spite of the
    // cancel shows up.
    form.Edit1->setText("typed");
    form.Label4->setText("before");
    QCOMPARE(TypeIntoDialog([&form] { form.Button1->click(); }, QString(), DialogAnswer::Escape),
             QString());
    QCOMPARE(form.Edit1->text(), QString("typed"));
    QCOMPARE(form.Label4->text(), QString("before"));
}

void FileDialogsTest::folderChooserStartsWhereTheLastChoiceWas()
{
    TempDir dir;
    MakeDir(dir / "a");
    MakeDir(dir / "a/b");
    TForm1 form;
    // Opens the folder chooser, cancels it and tells the folder it showed.
    const auto shownAtStart = [&form] {
        QString shown;
        // Reads the folder before Escape, while the dialog is still open.
        const WhenModalOpens cancel([&shown](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            shown = fileDialog != nullptr ? fileDialog->directory().absolutePath() : QString();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.Button1->click();
        return shown;
    };

    // The openings below build on one another and must keep this order. This first one has no
    // FileName and no earlier choice, so it shows the current directory.
    QCOMPARE(shownAtStart(), QDir::currentPath());

    QCOMPARE(
        TypeIntoDialog([&form] { form.Button1->click(); }, QString::fromStdString(dir / "a/b")),
        QString());
    QCOMPARE(form.SelectDirectoryDialog1.FileName, QString::fromStdString(dir / "a/b"));
    // The chosen folder "a/b" is offered as a name within its parent, so the dialog shows "a" and
    // not "a/b".
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
    // The cancel inside shownAtStart has emptied FileName. The next opening still shows "a", so
    // the last folder must be remembered apart from FileName.
    QVERIFY(form.SelectDirectoryDialog1.FileName.isEmpty());
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
}

void FileDialogsTest::saveDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        const char *Typed;
        // The path that should reach Edit2, below the temporary folder. ".iso" is added when the
        // last part has no dot and nothing of that name exists: "with.dot/image" has its dot in
        // the folder only and becomes "with.dot/image.iso", while "existing" stays as it is. A
        // nullptr becomes a null QString and means that no image may be chosen.
        const char *Expected;
    } rows[] = {
        {"no dot, nothing there", "image", "image.iso"},
        {"another extension", "image.img", "image.img"},
        {"ends in a dot", "image.", "image."},
        {"a file of that name exists", "existing", "existing"},
        {"an existing iso asks nothing", "old.iso", "old.iso"},
        {"dot only in a folder name", "with.dot/image", "with.dot/image.iso"},
        {"an existing folder is chosen, not entered", "folder", "folder"},
        {"an existing folder with a dot is chosen", "with.dot", "with.dot"},
        // The last part is empty: it holds no ".".
        {"a missing folder with a final slash", "newdir/", "newdir/.iso"},
        {"home expanded", "~/home-image", "with.dot/home-image.iso"},
        {"a tilde before a name is part of the name", "~x", "~x.iso"},
        // A step into the folder shown, as ".." is one into the folder above: no image.
        {"a dot alone stays in the folder", ".", nullptr},
    };
    for (const auto &row : rows) {
        for (const auto &accepting : kAccepting)
            QTest::addRow("%s, %s", row.Name, accepting.Name)
                << row.Typed << row.Expected << accepting.Answer;
    }
}

void FileDialogsTest::saveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    WriteFile(dir / "existing", "x");
    WriteFile(dir / "old.iso", "x");
    MakeDir(dir / "with.dot");
    MakeDir(dir / "folder");
    // Has to be set before the dialog opens. With it "~/home-image" turns into
    // "with.dot/home-image" below the temporary folder, and then gets its ".iso".
    const ScopedEnv home("HOME", dir / "with.dot");

    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(dir / "start");
    // The size shown for the folder chosen last stays.
    form.Label4->setText(kShownSize);
    // isNull, not isEmpty, tells the row without an expected image. Accepting "." must leave the
    // dialog open, so this branch looks at the dialog from inside instead of expecting it to
    // close.
    if (expectedRelative.isNull()) {
        QCOMPARE(InDialog(form.Button2,
                          [&](QFileDialog &dialog, QAbstractItemView &, QLineEdit &nameEdit) {
                              nameEdit.clear();
                              QTest::keyClicks(&nameEdit, typed);
                              // The returned text tells how the dialog was answered and is used
                              // only in the failure message.
                              const QString how = AnswerFileDialog(dialog, nameEdit, answer);
                              if (!dialog.isVisible())
                                  return "the dialog took \"" + typed + "\" as the image after " +
                                         how;
                              return QString();
                          }),
                 QString());
        // Checked after the dialog is gone, so the step into the folder left no name behind
        // either.
        QCOMPARE(form.Edit2->text(), QString());
    } else {
        QCOMPARE(TypeIntoDialog([&form] { form.Button2->click(); }, typed, answer), QString());
        QCOMPARE(form.Edit2->text(), QString::fromStdString(dir.Path()) + "/" + expectedRelative);
    }
    QCOMPARE(form.Label4->text(), kShownSize);
}

void FileDialogsTest::saveDialogCancelChangesNothing()
{
    TForm1 form;
    form.Edit2->setText("typed");
    form.Label4->setText(kShownSize);
    QCOMPARE(TypeIntoDialog([&form] { form.Button2->click(); }, QString(), DialogAnswer::Escape),
             QString());
    QCOMPARE(form.Edit2->text(), QString("typed"));
    QCOMPARE(form.Label4->text(), kShownSize);
    // A cancelled dialog hands back no name, just as the folder chooser does.
    QVERIFY(form.SaveDialog1.FileName.isEmpty());
}

void FileDialogsTest::saveDialogListsFoldersAndIsoFiles()
{
    TempDir dir;
    // Of these only "a.iso" may be listed: the filter distinguishes case, which drops "B.ISO", the
    // ending of "d.iso.txt" is ".txt", and ".hidden.iso" is hidden.
    for (const char *file : {"a.iso", "B.ISO", "c.txt", "d.iso.txt", ".hidden.iso"})
        WriteFile(dir / file, "x");
    MakeDir(dir / "sub");
    // A folder is listed whatever its name, so "X.ISO" appears although the file "B.ISO" does not.
    MakeDir(dir / "X.ISO");
    MakeDir(dir / ".hidden");
    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(dir / "image.iso");

    QStringList listed;
    QString failure;
    {
        // Created before the click, so that it is already there when the dialog opens and starts
        // reading its folder.
        FileDialogWatch watch;
        const WhenModalOpens look([&listed, &failure, &watch](QWidget *dialog) {
            auto *view = dialog->findChild<QAbstractItemView *>(kListView);
            // The folder is read in the background; what it lists is taken once it is read.
            if (view != nullptr && watch.WaitUntilReady(*dialog, failure)) {
                // The rows below the view's root index are the entries of the folder shown. The
                // model can hold other folders too, so counting without the root would give the
                // wrong entries.
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
                // Makes the comparison independent of the view's order. Capitals sort before small
                // letters, hence "X.ISO" comes first.
                listed.sort();
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.Button2->click();
    }
    // Compared before the list, since a wait that failed leaves the list empty and its message
    // tells more.
    QCOMPARE(failure, QString());
    QCOMPARE(listed, QStringList({"X.ISO", "a.iso", "sub"}));
}

void FileDialogsTest::dialogsGiveTheirStartingNameBack_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("start");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        const char *Dialog;
        // Relative to the temporary folder. "tree/gone" is never created, so these rows check that
        // a name survives when its folder does not exist.
        const char *Start;
    } rows[] = {
        {"chooser, a file", "chooser", "tree/file"},
        {"chooser, a folder with a final slash", "chooser", "tree/sub/"},
        {"chooser, a name in a folder that is gone", "chooser", "tree/gone/x"},
        {"save, an image in an existing folder", "save", "tree/image.iso"},
        {"save, an image in a folder that is gone", "save", "tree/gone/image.iso"},
    };
    for (const auto &row : rows) {
        for (const auto &accepting : kAccepting)
            QTest::addRow("%s, %s", row.Name, accepting.Name)
                << row.Dialog << row.Start << accepting.Answer;
    }
}

void FileDialogsTest::dialogsGiveTheirStartingNameBack()
{
    QFETCH(QString, dialog);
    QFETCH(QString, start);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    MakeDir(dir / "tree");
    MakeDir(dir / "tree/sub");
    WriteFile(dir / "tree/file", "x");
    const QString path = QString::fromStdString(dir.Path()) + "/" + start;
    TForm1 form;
    // A reference to the field of the dialog under test: the path is put in through it and the
    // result of the dialog is read back from it.
    QString &fileName =
        dialog == "chooser" ? form.SelectDirectoryDialog1.FileName : form.SaveDialog1.FileName;
    fileName = path;

    // The starting name accepted as the dialog shows it.
    QPushButton *button = DialogButton(form, dialog);
    QCOMPARE(TypeIntoDialog([button] { button->click(); }, QString(), answer), QString());
    // The text must match exactly, so for "tree/sub/" the final slash has to survive too.
    QCOMPARE(fileName, path);
}

void FileDialogsTest::dialogsCloseTheirCompletionList_data()
{
    AddDialogRows();
}

void FileDialogsTest::dialogsCloseTheirCompletionList()
{
    QFETCH(QString, dialog);
    TempDir dir;
    // A folder and a file that both begin with "sou", so either dialog has something to complete.
    MakeDir(dir / "source");
    WriteFile(dir / "source.iso", "x");
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = form.SaveDialog1.FileName =
        QString::fromStdString(dir / "start");

    QString failure;
    bool listLeftOpen = false;
    {
        FileDialogWatch watch;
        const WhenModalOpens answer([&failure, &listLeftOpen, &watch](QWidget *opened) {
            auto *nameEdit = opened->findChild<QLineEdit *>(kFileNameEdit);
            // Every early exit from this handler closes the dialog first, as the click would
            // otherwise not return.
            if (nameEdit == nullptr || !watch.WaitUntilReady(*opened, failure)) {
                opened->close();
                return;
            }
            // A typed beginning lists the names it begins; while that list is open, it takes
            // the keys, Return among them.
            nameEdit->clear();
            QTest::keyClicks(nameEdit, "sou");
            QWidget *list = nullptr;
            // The list opens some time after the typing, so it is awaited for up to 5000 ms. The
            // condition also stores the popup in list for the key press below.
            if (!QTest::qWaitFor(
                    [&list] { return (list = QApplication::activePopupWidget()) != nullptr; },
                    5000)) {
                failure = "typing \"sou\" opened no completion list";
                opened->close();
                return;
            }
            // Sent to the popup itself. One Return has to take the name and accept the dialog as
            // well.
            QTest::keyClick(list, Qt::Key_Return);
            if (opened->isVisible()) {
                failure = "Return in the completion list did not close the dialog";
                opened->close();
                return;
            }
            // Looked up inside the handler, right after the dialog has been hidden and before the
            // click returns.
            listLeftOpen = QApplication::activePopupWidget() != nullptr;
        });
        DialogButton(form, dialog)->click();
    }
    // After a failed step listLeftOpen is still false and would pass by itself, so the message is
    // compared first.
    QCOMPARE(failure, QString());
    QVERIFY2(!listLeftOpen, "the completion list was still open when the dialog closed");
}

void FileDialogsTest::dialogsKeepNoSettings_data()
{
    AddDialogRows();
}

void FileDialogsTest::dialogsKeepNoSettings()
{
    QFETCH(QString, dialog);
    // Where Qt keeps its dialogs' state for the user: main() points it at a folder of its own.
    const QString configFolder = qEnvironmentVariable("XDG_CONFIG_HOME");
    const std::string config = (configFolder + "/QtProject.conf").toStdString();
    TempDir elsewhere;
    const std::string url = "file://" + elsewhere.Path();
    const std::string saved = "[FileDialog]\nviewMode=List\nlastVisited=" + url +
                              "\nhistory=" + url + "\nshortcuts=" + url + "\n";
    // Written before the first opening, so that the dialogs find saved state they could take over:
    // the List view and a folder that nothing else in the test leads to.
    WriteFile(config, saved);

    struct Seen
    {
        // Starts as List, while Detail is expected, so a window that is no QFileDialog fails the
        // check.
        QFileDialog::ViewMode Mode = QFileDialog::List;
        QString Folder;
        QStringList History;
        QList<QUrl> Sidebar;
    };
    // The state of the dialog that the button opens; the user then switches its view to List
    // and cancels it.
    TForm1 form;
    QPushButton *button = DialogButton(form, dialog);
    const auto seenAfterSwitching = [button] {
        Seen seen;
        {
            const WhenModalOpens look([&seen](QWidget *opened) {
                if (auto *fileDialog = qobject_cast<QFileDialog *>(opened)) {
                    // The state is read before the view is switched, so it shows how the dialog
                    // opened.
                    seen.Mode = fileDialog->viewMode();
                    seen.Folder = fileDialog->directory().absolutePath();
                    seen.History = fileDialog->history();
                    seen.Sidebar = fileDialog->sidebarUrls();
                    if (auto *list = fileDialog->findChild<QAbstractButton *>(kListModeButton))
                        QTest::mouseClick(list, Qt::LeftButton);
                }
                QTest::keyClick(opened, Qt::Key_Escape);
            });
            button->click();
        }
        return seen;
    };
    // The first opening shows whether the saved state is taken over, the second whether the switch
    // to List made in the first is remembered.
    const Seen first = seenAfterSwitching();
    const Seen second = seenAfterSwitching();
    const QString folder = QString::fromStdString(elsewhere.Path());
    // The file is read and removed before the checks, because a failing QCOMPARE leaves the
    // function at once and would leave the file to later tests.
    const std::string after = ReadFile(config);
    std::remove(config.c_str());

    QCOMPARE(first.Mode, QFileDialog::Detail);
    QCOMPARE(first.Folder, QDir::currentPath());
    QVERIFY(!first.History.contains(folder));
    QVERIFY(!first.Sidebar.contains(QUrl::fromLocalFile(folder)));
    QCOMPARE(second.Mode, QFileDialog::Detail);
    // The file must be unchanged to the byte, so neither reading nor closing a dialog may rewrite
    // it.
    QCOMPARE(after, saved);
    // With the file removed the folder must be empty, hidden entries included, so the dialogs
    // wrote no other file there.
    QCOMPARE(QDir(configFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

int main(int argc, char **argv)
{
    // dialogsKeepNoSettings looks where Qt would keep its dialogs' state, XDG_CONFIG_HOME.
    return RunWindowTest<FileDialogsTest>(argc, argv);
}

#include "file_dialogs_test.moc"
