// SPDX-License-Identifier: GPL-2.0-or-later
// Names that are not valid UTF-8, as old archives and media made elsewhere leave them, chosen
// with a click in the real dialogs and passed on to the builder byte for byte, beside names that
// are valid UTF-8; and a charset line that is not valid UTF-8. The builder is a stand-in first on
// the search path, started by a stand-in terminal, that records the arguments it receives.
#include "Unit1.h"
#include "image_arguments.h"
#include "qt_file_dialog_names.h"
#include "temp_dir.h"
#include "window_test_support.h"

#include "charset_file.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include <unistd.h>

namespace {

// The Latin-1 name, and how the dialogs list it and the fields hold it: each byte that is not
// UTF-8 as the lone surrogate U+DC00 + byte.
const char kLatin1Name[] = "M\xfcller";
const QString kLatin1Shown = QString("M") + QChar(0xDCFC) + QString("ller");

const char kSizeOf3MiB[] = "Folder size: 3.00 MB";
const char kSizeOfNothing[] = "Folder size: 0.00 MB";

// A folder holding the names the rows choose: the Latin-1 folder and image file, and folders
// of valid UTF-8 names; each folder holds 3 MiB.
struct Fixture
{
    Fixture()
    {
        for (const char *folder : {kLatin1Name, "Grüße", "line\nfeed", " blanks\tand a tab "}) {
            MakeDir(dir / folder);
            WriteFile(dir / folder + "/data", std::string(3 << 20, 'x'));
        }
        MakeSymlink("Grüße", dir / "link");
        WriteFile(dir / (std::string(kLatin1Name) + ".iso"), "x");
        WriteFile(dir / "Grüße.iso", "x");
    }
    TempDir dir;
};

// How the dialogs list the name.
QString Shown(const QByteArray &name)
{
    const QByteArray latin1(kLatin1Name);
    return name.startsWith(latin1) ? kLatin1Shown + QString(name.mid(latin1.size()))
                                   : QString(name);
}

enum class Choice { ClickAndAccept, DoubleClick };

// What a dialog is answered with: the row listed as Row is clicked until the name field holds
// Field; then TypedAfter is typed at its end, and the dialog accepted with its accept button; or
// the row is double-clicked until the dialog closes.
struct Pick
{
    QString Row;
    QString Field;
    Choice How = Choice::ClickAndAccept;
    QString TypedAfter = {};
};

// Answers the dialog that the action opens with the pick. Returns an empty text when the dialog
// took the name and closed; otherwise what went wrong, and the dialog is closed.
QString ChooseInDialog(const std::function<void()> &action, const Pick &pick)
{
    QString failure;
    const WhenModalOpens answer([&](QWidget *dialog) {
        QAbstractItemView *view = ShownView(dialog);
        auto *nameEdit = dialog->findChild<QLineEdit *>(kFileNameEdit);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(kButtonBox);
        if (view == nullptr || nameEdit == nullptr || buttons == nullptr) {
            failure = "the dialog has no shown list, name field or buttons";
            dialog->close();
            return;
        }
        // The folder is read in the background and sorted as its names arrive, so a row may
        // move under the click: it is clicked until the name field shows its name.
        const bool clicked = QTest::qWaitFor(
            [&] {
                const QModelIndex row = RowNamed(view, pick.Row);
                if (!row.isValid())
                    return false;
                view->scrollTo(row);
                const QPoint at = view->visualRect(row).center();
                if (pick.How == Choice::DoubleClick) {
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    return !dialog->isVisible();
                }
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                return nameEdit->text() == pick.Field;
            },
            5000);
        if (!clicked) {
            failure = "no row listed as \"" + pick.Row + "\" was taken; the name field holds \"" +
                      nameEdit->text() + "\"";
            dialog->close();
            return;
        }
        if (pick.How == Choice::ClickAndAccept) {
            nameEdit->end(false);
            QTest::keyClicks(nameEdit, pick.TypedAfter);
            for (QAbstractButton *button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000)) {
            failure = "the dialog stayed open with \"" + nameEdit->text() + "\" in its name field";
            dialog->close();
        }
    });
    action();
    return failure;
}

QList<QByteArray> Recorded(const Args &words)
{
    QList<QByteArray> recorded;
    for (const std::string &word : words)
        recorded << QByteArray::fromStdString(word);
    return recorded;
}

// mkisofs's arguments for "Make ISO" with the window's settings at start and the extra options.
Args StartingIsoArguments(const std::string &folder, const std::string &output,
                          const Args &extra = {})
{
    return IsoArguments({"-joliet-long"}, extra, "ISO-LABEL", output, folder);
}

// What the builder was given at a press of the button.
QList<QByteArray> BuilderArguments(QPushButton *button)
{
    StandInTerminal terminal(StandInTerminal::Mode::RunningTheBuilder);
    QTest::mouseClick(button, Qt::LeftButton);
    return terminal.Arguments();
}

} // namespace

class NamesAsBytesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderChooserTakesTheClickedName_data();
    void folderChooserTakesTheClickedName();
    void saveDialogTakesTheClickedName_data();
    void saveDialogTakesTheClickedName();
    void charsetLineReachesTheBuilder();
};

void NamesAsBytesTest::folderChooserTakesTheClickedName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("size");
    const struct
    {
        const char *Row;
        const char *Name;
        Choice How;
        const char *Size;
    } rows[] = {
        {"Latin-1 folder", kLatin1Name, Choice::ClickAndAccept, kSizeOf3MiB},
        // It cannot be entered, as Qt cannot list it: a double click chooses it.
        {"Latin-1 folder, double click", kLatin1Name, Choice::DoubleClick, kSizeOf3MiB},
        {"Latin-1 file", "M\xfcller.iso", Choice::ClickAndAccept, kSizeOfNothing},
        {"UTF-8 folder", "Grüße", Choice::ClickAndAccept, kSizeOf3MiB},
        {"a line feed", "line\nfeed", Choice::ClickAndAccept, kSizeOf3MiB},
        {"blanks and a tab", " blanks\tand a tab ", Choice::ClickAndAccept, kSizeOf3MiB},
        {"a symbolic link", "link", Choice::ClickAndAccept, kSizeOf3MiB},
    };
    for (const auto &row : rows)
        QTest::newRow(row.Row) << QByteArray(row.Name) << row.How << QString(row.Size);
}

void NamesAsBytesTest::folderChooserTakesTheClickedName()
{
    QFETCH(QByteArray, name);
    QFETCH(Choice, choice);
    QFETCH(QString, size);
    const Fixture fixture;
    const std::string folder = fixture.dir / name.toStdString();
    const std::string output = fixture.dir / "out.iso";
    const QString shown = Shown(name);

    TForm1 form;
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(fixture.dir / "start");
    QCOMPARE(ChooseInDialog([&form] { form.Button1->click(); }, {shown, shown, choice}), QString());
    QCOMPARE(form.Label4->text(), size);
    QTest::keyClicks(form.Edit2, QString::fromStdString(output));
    QCOMPARE(BuilderArguments(form.Button3), Recorded(StartingIsoArguments(folder, output)));
    QCOMPARE(BuilderArguments(form.Button6), Recorded(VideoDvdArguments(folder, output)));

    // Opened again, the chooser gives the same name back as its starting name.
    QCOMPARE(TypeIntoDialog([&form] { form.Button1->click(); }, QString()), QString());
    QCOMPARE(BuilderArguments(form.Button6), Recorded(VideoDvdArguments(folder, output)));
}

void NamesAsBytesTest::saveDialogTakesTheClickedName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("Latin-1 image")
        << QByteArray(kLatin1Name) + ".iso" << QString() << QByteArray(kLatin1Name) + ".iso";
    QTest::newRow("UTF-8 image") << QByteArray("Grüße.iso") << QString() << QByteArray("Grüße.iso");
    // A folder that cannot be entered puts its name into the field, for the image's to follow.
    QTest::newRow("in a Latin-1 folder")
        << QByteArray(kLatin1Name) << QString("x.iso") << QByteArray(kLatin1Name) + "/x.iso";
}

void NamesAsBytesTest::saveDialogTakesTheClickedName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, typedAfter);
    QFETCH(QByteArray, output);
    const Fixture fixture;
    const std::string folder = fixture.dir / "Grüße";
    const std::string outputPath = fixture.dir / output.toStdString();
    const QString shown = Shown(name);
    const QString field = typedAfter.isEmpty() ? shown : shown + '/';

    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(fixture.dir / "start.iso");
    QCOMPARE(ChooseInDialog([&form] { form.Button2->click(); },
                            {shown, field, Choice::ClickAndAccept, typedAfter}),
             QString());
    form.Edit1->setText(QString::fromStdString(folder));
    QCOMPARE(BuilderArguments(form.Button3), Recorded(StartingIsoArguments(folder, outputPath)));
    QCOMPARE(BuilderArguments(form.Button6), Recorded(VideoDvdArguments(folder, outputPath)));
}

void NamesAsBytesTest::charsetLineReachesTheBuilder()
{
    // This program lies in a folder of its own, so that the file beside it is read by no other.
    const std::string charset = CharsetFilePath();
    WriteFile(charset, "-publisher J\xfcrgen -input-charset iso8859-1\r\nsecond line");
    TForm1 form;
    std::remove(charset.c_str());
    QTest::keyClicks(form.Edit1, "/src");
    QTest::keyClicks(form.Edit2, "/o/x.iso");
    QCOMPARE(BuilderArguments(form.Button3),
             Recorded(StartingIsoArguments(
                 "/src", "/o/x.iso", {"-publisher", "J\xfcrgen", "-input-charset", "iso8859-1"})));
}

int main(int argc, char **argv)
{
    // The dialogs read their folders in the background: they may take a few seconds on a busy
    // machine before a row can be clicked.
    return RunWindowTest<NamesAsBytesTest>(argc, argv, std::chrono::seconds(8));
}

#include "names_as_bytes_test.moc"
