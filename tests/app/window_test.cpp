// SPDX-License-Identifier: GPL-2.0-or-later
// The main window built from its description, driven in-process on a real X server.
#include "Unit1.h"
#include "application_title.h"
#include "environment.h"
#include "image_arguments.h"
#include "qt_file_dialog_names.h"
#include "quillpress_application.h"
#include "window_layout.h"
#include "window_test_support.h"

#include "charset_file.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Drives the main window through its layout, its build commands, its two file dialogs and errors
// thrown in its handlers. Dialogs and message boxes are modal, so the answer is prepared with
// WhenModalOpens, TypeIntoDialog or AnswerBox and given from inside the click that opens them.
// Dialog tests set a starting FileName on SelectDirectoryDialog1 or SaveDialog1 and read the
// outcome from the fields, the size label or that FileName. main has two roles: with QP_TWO_ERRORS
// set, the same executable becomes the child process of the last test and runs no tests.
class WindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controls_data();
    void controls();
    void windowPlaceAndSize();
    void resizingMovesNoControl();
    void tabOrder();
    void onlyCharsetHasAHint();
    void optionItems();
    void fonts();
    void noDefaultButton();
    void handlersBoundByName();
    void fieldsTakeTextOfAnyLength();

    void buildButtons_data();
    void buildButtons();
    void videoDvdIgnoresLabelCharsetAndItems();
    void terminalGetsOnlyTheStandardDescriptors();
    void injectionProbesRunNothing_data();
    void injectionProbesRunNothing();
    void aboutBox();
    void closeButtonClosesTheWindow();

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

    void errorInAHandlerAnsweredWithOk();
    void errorWhileTheErrorBoxIsOpenEndsTheProcess();
};

// One row for each control of WindowLayout(). controls fetches the columns by these names and
// types at run time, so both functions must change together.
void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    for (const ControlLayout &control : WindowLayout()) {
        const Rectangle &place = control.Place;
        QTest::newRow(control.Name)
            << control.Name << control.Kind << control.Caption << control.Parent
            << QRect(place.X, place.Y, place.Width, place.Height);
    }
}

void WindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    TForm1 form;
    // As when shown: the style has polished every control.
    form.ensurePolished();
    // Finds controls at any depth, which the check boxes need: their parent is the group and not
    // the form.
    QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control != nullptr);
    QVERIFY(control->parentWidget() != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Even a control with the right parent name must belong to this form and not be a window of
    // its own.
    QCOMPARE(control->window(), &form);
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QCOMPARE(control->geometry(), geometry);
    // The casts sort the controls by how their caption is read: text() or title(). Check boxes and
    // push buttons share the QAbstractButton branch.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        QCOMPARE(group->title(), text);
    else
        QFAIL("a control of a kind the table does not know");

    // The caption as shown, in the control's own font, fits the room the control gives it: a
    // button's or check box's contents as its style lays them out, the group's width above its
    // first item, a label's or field's contents.
    QRect room = control->contentsRect();
    // For a button contentsRect() would count the frame or the check mark as room for text, so the
    // style is asked where the contents go.
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QStyleOptionButton option;
        // Takes over size, state and font metrics from the widget; the caption is not among them
        // and follows on the next line.
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            kind == "QCheckBox" ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
        room = button->style()->subElementRect(contents, &option, button);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        room = QRect(0, 0, group->width(), group->childrenRect().top());
    }
    const QFontMetrics metrics(control->font());
    // The "&" before a shortcut letter takes no room on screen and is taken out before measuring.
    const QSize caption(metrics.horizontalAdvance(QString(text).remove('&')), metrics.height());
    QVERIFY2(caption.width() <= room.width() && caption.height() <= room.height(),
             qPrintable(QString("the caption needs %1x%2 pixels, the room is %3x%4")
                            .arg(caption.width())
                            .arg(caption.height())
                            .arg(room.width())
                            .arg(room.height())));
}

void WindowTest::windowPlaceAndSize()
{
    TForm1 form;
    QCOMPARE(Form1, &form);
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("Quillpress"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // geometry() leaves out the frame a window manager may add, so the layout's numbers describe
    // the inside of the window.
    QCOMPARE(form.geometry(),
             QRect(kWindowPlace.X, kWindowPlace.Y, kWindowPlace.Width, kWindowPlace.Height));
}

void WindowTest::resizingMovesNoControl()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.Button4->geometry();
    // Button4 stands for all controls: neither growing to 800 by 600 nor shrinking to 200 by 100,
    // where a control may lie outside the window, may move it.
    form.resize(800, 600);
    QTRY_COMPARE(form.size(), QSize(800, 600));
    QCOMPARE(form.Button4->geometry(), before);
    form.resize(200, 100);
    QTRY_COMPARE(form.size(), QSize(200, 100));
    QCOMPARE(form.Button4->geometry(), before);
}

void WindowTest::tabOrder()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Edit1->setFocus();
    QStringList order{form.focusWidget()->objectName()};
    // Twelve Tabs after the starting field give the 13 names below. A control added to the tab
    // order needs both the count and the list changed.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        order << form.focusWidget()->objectName();
    }
    QCOMPARE(order,
             QStringList({"Edit1", "Button1", "Edit2", "Button2", "Edit3", "charset", "option0",
                          "option1", "option2", "Button3", "Button4", "Button5", "Button6"}));
}

void WindowTest::onlyCharsetHasAHint()
{
    TForm1 form;
    // Goes through every widget below the form, so a hint given to any other control by mistake is
    // named in the failure.
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control == form.charset)
            QCOMPARE(control->toolTip(), QString("You can change it in the file charset"));
        else
            QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }
}

void WindowTest::optionItems()
{
    // Their texts and places are rows of the controls table.
    TForm1 form;
    const auto items = form.option->findChildren<QCheckBox *>();
    QCOMPARE(items.size(), qsizetype(kOptionItems.size()));
    // Position i in the group must match kOptionItems[i], since OptionChecked(i) and the request's
    // fields are paired by that index. Only the first item starts ticked.
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->objectName(), QString(kOptionItems[i].Name));
        QVERIFY(items[i]->isEnabled());
        QCOMPARE(form.OptionChecked(i), i == 0);
    }
}

void WindowTest::fonts()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QWidget *control : form.findChildren<QWidget *>()) {
        // Only direct children are looked at, so the items inside the group are left out. Button6
        // is left out because it has a smaller font, checked below.
        if (control != form.Button6 && control->parentWidget() == &form) {
            QCOMPARE(control->font().pixelSize(), 11);
            QCOMPARE(QFontInfo(control->font()).family(), QString("DejaVu Sans Condensed"));
        }
    }
    // A font sized in points reports -1 pixels, which would count as smaller than Button3's. This
    // check comes first to exclude it.
    QVERIFY(form.Button6->font().pixelSize() > 0);
    QVERIFY(form.Button6->font().pixelSize() < form.Button3->font().pixelSize());
}

void WindowTest::noDefaultButton()
{
    StandInTerminal terminal;
    TForm1 form;
    form.Edit1->setText("/tmp");
    form.Edit2->setText("/tmp/out.iso");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QPushButton *button : form.findChildren<QPushButton *>())
        QVERIFY(!button->isDefault() && !button->autoDefault());
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QVERIFY(!terminal.Ran());
}

void WindowTest::handlersBoundByName()
{
    // The description's connections bind by name: a renamed control or handler would leave a
    // button that silently does nothing, so each binding must be there to be undone.
    TForm1 form;
    // disconnect returns true only if this very connection existed, which is how the test proves
    // that the handler was bound.
    QVERIFY(QObject::disconnect(&form, SIGNAL(OnCreate()), &form, SLOT(Form1Create())));
    const QList<QPushButton *> buttons = {form.Button1, form.Button2, form.Button3,
                                          form.Button4, form.Button5, form.Button6};
    for (int i = 0; i < buttons.size(); ++i) {
        // SLOT() works only on text fixed at compile time. For a name built in the loop, the code
        // digit that SLOT() puts in front is added by hand: for i = 0 the result is
        // "1Button1Click()".
        const QByteArray slot =
            QByteArray::number(QSLOT_CODE) + "Button" + QByteArray::number(i + 1) + "Click()";
        QVERIFY2(QObject::disconnect(buttons[i], SIGNAL(clicked()), &form, slot.constData()),
                 slot.constData());
    }
}

void WindowTest::fieldsTakeTextOfAnyLength()
{
    // Qt's line edit would cut its text at 32767 characters. The charset file's first line is
    // taken whole, into the field and on to mkisofs; the other fields keep what they are given.
    const QByteArray value(50000 - 11, 'x');
    // The option and its blank take 11 characters and the value 49989, which makes a line of
    // 50000.
    const QByteArray line = "-publisher " + value;
    struct BesideTheProgram
    {
        // The file is removed by the destructor, so it also goes when a check fails and returns
        // early. Otherwise later forms would start with its text.
        const std::string Path = CharsetFilePath();
        ~BesideTheProgram() { std::remove(Path.c_str()); }
    } charsetFile;
    WriteFile(charsetFile.Path, (line + "\nsecond line\n").toStdString());

    // In this mode the recorded words are those that reach mkisofs, so the test follows the long
    // value through the builder and not only to the terminal.
    StandInTerminal terminal(StandInTerminal::Mode::RunningTheBuilder);
    TForm1 form;
    QCOMPARE(form.charset->text().size(), line.size());
    QCOMPARE(form.charset->text().toUtf8(), line);
    form.Edit1->setText("/src");
    form.Edit2->setText("/o/x.iso");
    form.Button3->click();
    const QList<QByteArray> arguments = terminal.Arguments();
    const qsizetype at = arguments.indexOf("-publisher");
    QVERIFY2(at >= 0 && at + 1 < arguments.size(), "no -publisher and value for mkisofs");
    QCOMPARE(arguments[at + 1].size(), value.size());
    QCOMPARE(arguments[at + 1], value);

    const QString text(50000, 'y');
    // These fields get 50000 characters too, so a default limit of 32767 left on any of them shows
    // up in its size.
    for (QLineEdit *field : {form.Edit1, form.Edit2, form.Edit3}) {
        field->setText(text);
        QCOMPARE(field->text().size(), text.size());
    }
}

namespace {

// The words as the stand-in records them.
QList<QByteArray> Recorded(const Args &words)
{
    // Keeps the words apart and in order, so that comparing lists also checks where one word ends
    // and the next begins.
    QList<QByteArray> recorded;
    for (const std::string &word : words)
        recorded << QByteArray::fromStdString(word);
    return recorded;
}

} // namespace

// The rows of the library test's table, typed into the window.
void WindowTest::buildButtons_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("charsetText");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("arguments");

    for (const IsoCase &c : IsoCases()) {
        // Rows that expect a message get an empty list, which buildButtons does not look at. The
        // others expect the terminal's words first and the image's words after them.
        const QList<QByteArray> arguments =
            c.Message.empty() ? Recorded(TerminalArguments("Burn ISO")) + Recorded(c.Arguments)
                              : QList<QByteArray>();
        QList<bool> ticked;
        // Reads each item's member of the request through its Field pointer, in the order
        // buildButtons later walks the check boxes.
        for (const OptionItem &item : kOptionItems)
            ticked << c.Request.*item.Field;
        const ImageRequest &request = c.Request;
        QTest::newRow(c.Name) << QString::fromStdString(request.SourceFolder)
                              << QString::fromStdString(request.OutputFile)
                              << QString::fromStdString(request.VolumeLabel)
                              << QString::fromStdString(request.CharsetText) << ticked
                              << QString::fromStdString(c.Message) << arguments;
    }
}

void WindowTest::buildButtons()
{
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QFETCH(QString, label);
    QFETCH(QString, charsetText);
    QFETCH(QList<bool>, ticked);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, arguments);

    // false presses Button3 and true presses Button6. Terminal and form are made anew inside the
    // loop, so the second pass starts from untouched fields.
    for (const bool dvd : {false, true}) {
        StandInTerminal terminal;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(form.Edit1, folder);
        QTest::keyClicks(form.Edit2, output);
        // keyClicks adds to existing text, so a label present at the start would otherwise end up
        // in front of the typed one.
        form.Edit3->clear();
        QTest::keyClicks(form.Edit3, label);
        QTest::keyClicks(form.charset, charsetText);
        for (int i = 0; i < ticked.size(); ++i) {
            // A check box toggles on its mark or its text, not on the room beyond the text.
            auto *item = form.findChild<QCheckBox *>(kOptionItems[i].Name);
            if (form.OptionChecked(i) != ticked[i])
                QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
            QCOMPARE(form.OptionChecked(i), ticked[i]);
        }
        QPushButton *button = dvd ? form.Button6 : form.Button3;
        // The click blocks while a message box is open. AnswerBox makes the click, answers a box
        // if one comes and reports what it saw; box.Shown stays false when a build starts.
        const ShownBox box = AnswerBox([button] { QTest::mouseClick(button, Qt::LeftButton); });
        if (!message.isEmpty()) {
            QVERIFY(box.Shown);
            QCOMPARE(box.Text, message);
            QCOMPARE(box.Title, ApplicationTitle());
            QCOMPARE(box.Icon, int(QMessageBox::Information));
            QVERIFY(box.OffCentre <= 1);
            QVERIFY(!terminal.Ran());
            QCOMPARE(form.Edit1->text(), folder);
            // Goes on to the other button, which must refuse the same input with the same message.
            continue;
        }
        QVERIFY(!box.Shown);
        const QList<QByteArray> expected =
            dvd ? Recorded(TerminalArguments("Build VIDEO-DVD")) +
                      Recorded(VideoDvdArguments(folder.toStdString(), output.toStdString()))
                : arguments;
        QCOMPARE(terminal.Arguments(), expected);
    }
}

void WindowTest::videoDvdIgnoresLabelCharsetAndItems()
{
    StandInTerminal terminal;
    TForm1 form;
    form.Edit1->setText("/src");
    form.Edit2->setText("/o/dvd.img");
    form.Edit3->setText("other label");
    form.charset->setText("-a -b");
    form.SetOptionChecked(1, true);
    form.SetOptionChecked(2, true);
    form.Button6->click();
    QCOMPARE(terminal.Arguments(), Recorded(TerminalArguments("Build VIDEO-DVD")) +
                                       Recorded(VideoDvdArguments("/src", "/o/dvd.img")));
}

void WindowTest::terminalGetsOnlyTheStandardDescriptors()
{
    // The shown window holds its X connection and Qt's other descriptors while the terminal
    // starts; none of them reaches it.
    StandInTerminal terminal;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Edit1->setText("/src");
    form.Edit2->setText("/o/x.iso");
    form.Button3->click();
    QVERIFY(terminal.Ran());
    const QList<int> given = terminal.Descriptors();
    QStringList numbers;
    for (const int fd : given)
        numbers << QString::number(fd);
    QVERIFY2(given == QList<int>(kStandardDescriptors.begin(), kStandardDescriptors.end()),
             qPrintable("the terminal was given " + numbers.join(' ')));
}

void WindowTest::injectionProbesRunNothing_data()
{
    // The probe, and the pieces the extra options field is cut into at its blanks.
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("command substitution") << "$(touch P)" << QList<QByteArray>{"$(touch", "P)"};
    QTest::newRow("back quotes") << "`touch P`" << QList<QByteArray>{"`touch", "P`"};
    QTest::newRow("semicolon") << "; touch P" << QList<QByteArray>{";", "touch", "P"};
    QTest::newRow("pipe") << "| touch P" << QList<QByteArray>{"|", "touch", "P"};
    QTest::newRow("and") << "&& touch P" << QList<QByteArray>{"&&", "touch", "P"};
    QTest::newRow("closing the quote")
        << "' ; touch P ; '" << QList<QByteArray>{"'", ";", "touch", "P", ";", "'"};
    QTest::newRow("double quotes")
        << "\" ; touch P ; \"" << QList<QByteArray>{"\"", ";", "touch", "P", ";", "\""};
    QTest::newRow("newline") << "x\ntouch P" << QList<QByteArray>{"x\ntouch", "P"};
    QTest::newRow("redirection") << "> P" << QList<QByteArray>{">", "P"};
    QTest::newRow("variable") << "${IFS}touch${IFS}P" << QList<QByteArray>{"${IFS}touch${IFS}P"};
}

void WindowTest::injectionProbesRunNothing()
{
    QFETCH(QString, probe);
    QFETCH(QList<QByteArray>, pieces);
    // Every field and the extra options hold the probe; the stand-in terminal runs the builder
    // as the real one does, so anything the shell expanded or split would show here.
    TempDir workingDir;
    const QString savedDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(workingDir.Path())));
    StandInTerminal terminal(StandInTerminal::Mode::RunningTheBuilder);
    TForm1 form;
    form.Edit1->setText(probe);
    form.Edit2->setText(probe);
    form.Edit3->setText(probe);
    form.charset->setText(probe);
    form.Button3->click();
    // No item is clicked here, so the option of the item ticked from the start comes first, then
    // the fixed options. The pieces follow as separate words, while label, output and folder each
    // stay one word whatever they contain.
    QList<QByteArray> expected = Recorded({"-joliet-long"}) + Recorded(kFixedOptions);
    expected << pieces << "-V" << probe.toUtf8() << "-o" << probe.toUtf8() << probe.toUtf8();
    const QList<QByteArray> isoArguments = terminal.Arguments();

    form.Button6->click();
    const QList<QByteArray> dvdArguments = terminal.Arguments();
    // The folder is restored before any comparison can end the test early. The check for new files
    // below uses the full path, so it still looks in the temporary folder.
    QDir::setCurrent(savedDir);

    QCOMPARE(isoArguments, expected);
    QCOMPARE(dvdArguments, Recorded(VideoDvdArguments(probe.toStdString(), probe.toStdString())));
    QVERIFY(QDir(QString::fromStdString(workingDir.Path()))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                .isEmpty());
}

void WindowTest::aboutBox()
{
    TForm1 form;
    form.Edit1->setText("kept");
    const ShownBox box = AnswerBox([&form] { form.Button5->click(); });
    QVERIFY(box.Shown);
    QCOMPARE(box.Title, ApplicationTitle());
    // The title follows the executable's name, so it differs from the one expected in the other
    // test programs.
    QCOMPARE(box.Title, QString("window_test"));
    QCOMPARE(box.Icon, int(QMessageBox::Information));
    QVERIFY2(box.OffCentre <= 1, qPrintable(QString::number(box.OffCentre)));
    QCOMPARE(box.Text, QString::fromStdString(AboutBoxText()));
    QCOMPARE(form.Edit1->text(), QString("kept"));
}

void WindowTest::closeButtonClosesTheWindow()
{
    TForm1 form;
    form.show();
    form.activateWindow();
    // Shortcuts work only in the active window, hence the wait for activation and not only for
    // exposure.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!form.isVisible());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button4->click();
    QVERIFY(!form.isVisible());
}

void WindowTest::dialogSettings()
{
    TForm1 form;
    struct Seen
    {
        // The flags start with the opposite of what the checks below expect, and the texts start
        // empty. If the modal window is not a QFileDialog nothing is filled in, and the test
        // fails.
        QString Title;
        QStringList Filters;
        bool Native = true;
        bool FoldersOnly = true;
        bool AsksBeforeReplacing = true;
    };
    // The settings of the dialog that a click on the button opens; it is then cancelled.
    const auto seenAfter = [](QPushButton *button) {
        Seen seen;
        {
            // Set up before the click, because the click does not return while the dialog is open.
            // The inner block ends the helper's life before seen, to which it holds a reference,
            // is returned.
            const WhenModalOpens answer([&seen](QWidget *dialog) {
                auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
                if (fileDialog != nullptr) {
                    seen.Title = fileDialog->windowTitle();
                    seen.Filters = fileDialog->nameFilters();
                    // The option is worded as a refusal, so it is turned round; the same goes for
                    // the question before replacing a file.
                    seen.Native = !fileDialog->testOption(QFileDialog::DontUseNativeDialog);
                    seen.FoldersOnly = fileDialog->testOption(QFileDialog::ShowDirsOnly);
                    seen.AsksBeforeReplacing =
                        !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
                }
                // Sent whatever kind of window opened, since otherwise the click would never
                // return.
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            button->click();
        }
        return seen;
    };
    const Seen chooser = seenAfter(form.Button1);
    QCOMPARE(chooser.Title, QString(kChooserTitle));
    QVERIFY(!chooser.Native);
    // The chooser lists files too, which fits folderChooser's row that picks a file.
    QVERIFY(!chooser.FoldersOnly);

    const Seen save = seenAfter(form.Button2);
    QCOMPARE(save.Title, QString(kSaveDialogTitle));
    QCOMPARE(save.Filters, QStringList{"ISO (*.iso)"});
    QVERIFY(!save.Native);
    // No question is asked before a file is replaced. The saveDialog rows with existing names
    // count on this, as they answer no second box.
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
    // Anything but "chooser" means the save dialog, so a misspelt row would quietly test that one.
    return dialog == "chooser" ? form.Button1 : form.Button2;
}

void WindowTest::folderChooser_data()
{
    // typed goes into the dialog's name field and is taken relative to the folder the dialog opens
    // in. expectedRelative is the resulting path below the test's temporary folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::addColumn<bool>("sized");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        const char *Typed;
        const char *Expected;
        // True if the size label must show the folder's 3 MB, false if it must show 0.00 MB, as
        // for a file or a missing name.
        bool Sized;
    } rows[] = {
        {"a folder", "tree", "tree", true},
        {"dots resolved", "tree/sub/../.", "tree", true},
        {"a final slash kept", "tree/", "tree/", true},
        {"dots resolved, the final slash kept", "tree/sub/../", "tree/", true},
        {"a file", "tree/file", "tree/file", false},
        {"a name that does not exist", "missing", "missing", false},
    };
    // Six rows taken both ways make twelve runs, with names such as "a file, Return".
    for (const auto &row : rows) {
        for (const auto &accepting : kAccepting)
            QTest::addRow("%s, %s", row.Name, accepting.Name)
                << row.Typed << row.Expected << row.Sized << accepting.Answer;
    }
}

void WindowTest::folderChooser()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    QFETCH(bool, sized);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    MakeDir(dir / "tree");
    MakeDir(dir / "tree/sub");
    // 3 << 20 is 3145728 bytes, which is 3.00 MB when a megabyte is 1024 times 1024 bytes. The
    // file is the only one in the tree, so the label's figure comes from it alone.
    WriteFile(dir / "tree/file", std::string(3 << 20, 'x'));

    TForm1 form;
    // Nothing named "start" exists; it serves to open the dialog in the temporary folder, so that
    // the relative names typed there resolve inside it.
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(dir / "start");
    // TypeIntoDialog returns what went wrong as text, so an empty string means the dialog opened,
    // took the name and closed.
    QCOMPARE(TypeIntoDialog([&form] { form.Button1->click(); }, typed, answer), QString());
    const QString expected = QString::fromStdString(dir.Path()) + "/" + expectedRelative;
    QCOMPARE(form.Edit1->text(), expected);
    // The row "a file" picks the 3 MB file itself and still expects 0.00 MB: only a folder is
    // measured.
    QCOMPARE(form.Label4->text(), QString(sized ? "Folder size: 3.00 MB" : "Folder size: 0.00 MB"));
}

void WindowTest::folderChooserCancelChangesNothing()
{
    TForm1 form;
    form.Edit1->setText("typed");
    form.Label4->setText("before");
    // Escape leaves both the typed folder and the label as they were, so a cancelled dialog must
    // not reach the code that measures a folder.
    QCOMPARE(TypeIntoDialog([&form] { form.Button1->click(); }, QString(), DialogAnswer::Escape),
             QString());
    QCOMPARE(form.Edit1->text(), QString("typed"));
    QCOMPARE(form.Label4->text(), QString("before"));
}

void WindowTest::folderChooserStartsWhereTheLastChoiceWas()
{
    TempDir dir;
    MakeDir(dir / "a");
    MakeDir(dir / "a/b");
    TForm1 form;
    // Opens the folder chooser, cancels it and tells the folder it showed.
    const auto shownAtStart = [&form] {
        QString shown;
        // Lives until the lambda returns and so covers the click below. The folder must be read
        // before Escape is sent, while the dialog is still open.
        const WhenModalOpens cancel([&shown](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            shown = fileDialog != nullptr ? fileDialog->directory().absolutePath() : QString();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.Button1->click();
        return shown;
    };

    // A new form has no last choice, so the chooser opens in the current folder.
    QCOMPARE(shownAtStart(), QDir::currentPath());

    QCOMPARE(
        TypeIntoDialog([&form] { form.Button1->click(); }, QString::fromStdString(dir / "a/b")),
        QString());
    QCOMPARE(form.SelectDirectoryDialog1.FileName, QString::fromStdString(dir / "a/b"));
    // Choosing a/b makes the next dialog open in a, the folder that holds the choice, and not in
    // a/b itself.
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
    // The cancel inside shownAtStart has emptied FileName. The next call must still open in a, so
    // the folder is remembered apart from FileName.
    QVERIFY(form.SelectDirectoryDialog1.FileName.isEmpty());
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
}

void WindowTest::saveDialog_data()
{
    // The rule behind the rows: ".iso" is added only if the last part of the name has no dot and
    // nothing of that name exists. So "image" becomes "image.iso", while "image." and the existing
    // "existing" stay as typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        const char *Typed;
        // Relative to the temporary folder. The last row expects with.dot because saveDialog makes
        // that folder the home folder, and "~" stands for it.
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
    };
    for (const auto &row : rows) {
        for (const auto &accepting : kAccepting)
            QTest::addRow("%s, %s", row.Name, accepting.Name)
                << row.Typed << row.Expected << accepting.Answer;
    }
}

void WindowTest::saveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    // These files and folders are the ones the rows call existing, so a row with a new existing
    // name needs its entry made here.
    WriteFile(dir / "existing", "x");
    WriteFile(dir / "old.iso", "x");
    MakeDir(dir / "with.dot");
    MakeDir(dir / "folder");
    // HOME points at with.dot while this object lives. It is set before the dialog opens, since
    // the typed "~" is expanded there.
    const ScopedEnv home("HOME", dir / "with.dot");

    TForm1 form;
    // As in the folder chooser's test, "start" only decides which folder the dialog opens in.
    form.SaveDialog1.FileName = QString::fromStdString(dir / "start");
    // The size shown for the folder chosen last stays.
    form.Label4->setText(kShownSize);
    const QString failure = TypeIntoDialog([&form] { form.Button2->click(); }, typed, answer);
    QCOMPARE(failure, QString());
    // The field takes the full path even though only a relative name was typed.
    QCOMPARE(form.Edit2->text(), QString::fromStdString(dir.Path()) + "/" + expectedRelative);
    QCOMPARE(form.Label4->text(), kShownSize);
}

void WindowTest::saveDialogCancelChangesNothing()
{
    TForm1 form;
    form.Edit2->setText("typed");
    form.Label4->setText(kShownSize);
    QCOMPARE(TypeIntoDialog([&form] { form.Button2->click(); }, QString(), DialogAnswer::Escape),
             QString());
    QCOMPARE(form.Edit2->text(), QString("typed"));
    QCOMPARE(form.Label4->text(), kShownSize);
    // Unlike the field, which keeps its text, the dialog's FileName is empty after a cancel.
    QVERIFY(form.SaveDialog1.FileName.isEmpty());
}

void WindowTest::saveDialogListsFoldersAndIsoFiles()
{
    TempDir dir;
    // The expected list holds only a.iso of these. B.ISO is missing because the pattern *.iso
    // respects case, d.iso.txt because the whole name must match, and .hidden.iso because hidden
    // names are not shown.
    for (const char *file : {"a.iso", "B.ISO", "c.txt", "d.iso.txt", ".hidden.iso"})
        WriteFile(dir / file, "x");
    MakeDir(dir / "sub");
    // A folder is listed whatever its name, so X.ISO appears although the file B.ISO does not.
    MakeDir(dir / "X.ISO");
    MakeDir(dir / ".hidden");
    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(dir / "image.iso");

    QStringList listed;
    QString failure;
    {
        // Made before the click, so that it is already watching when the dialog opens and starts
        // to read the folder.
        FileDialogWatch watch;
        const WhenModalOpens look([&listed, &failure, &watch](QWidget *dialog) {
            auto *view = dialog->findChild<QAbstractItemView *>(kListView);
            // The folder is read in the background; what it lists is taken once it is read.
            if (view != nullptr && watch.WaitUntilReady(*dialog, failure)) {
                // The model is a tree of the file system, so only the rows below the view's root,
                // the folder being shown, are counted.
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
                // Sorted by character code, which puts capitals first; the order in which the
                // dialog shows the names is not tested.
                listed.sort();
            }
            // Sent even if the list was not found or not ready, so that the click returns and the
            // failure can be reported below.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.Button2->click();
    }
    QCOMPARE(failure, QString());
    QCOMPARE(listed, QStringList({"X.ISO", "a.iso", "sub"}));
}

void WindowTest::dialogsGiveTheirStartingNameBack_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("start");
    QTest::addColumn<DialogAnswer>("answer");
    const struct
    {
        const char *Name;
        const char *Dialog;
        // Nothing creates tree/gone, so those rows start from a path whose folder does not exist
        // and must still get it back unchanged.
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

void WindowTest::dialogsGiveTheirStartingNameBack()
{
    QFETCH(QString, dialog);
    QFETCH(QString, start);
    QFETCH(DialogAnswer, answer);
    TempDir dir;
    MakeDir(dir / "tree");
    MakeDir(dir / "tree/sub");
    WriteFile(dir / "tree/file", "x");
    // Joined as plain text, so the final slash of "tree/sub/" stays and must also come back.
    const QString path = QString::fromStdString(dir.Path()) + "/" + start;
    TForm1 form;
    // A reference to the dialog's own FileName: the path set through it on the next line is the
    // value the dialog replaces, and the last check reads it there.
    QString &fileName =
        dialog == "chooser" ? form.SelectDirectoryDialog1.FileName : form.SaveDialog1.FileName;
    fileName = path;

    // The starting name accepted as the dialog shows it.
    QPushButton *button = DialogButton(form, dialog);
    // The empty text means that nothing is typed, so the dialog returns the name it filled in by
    // itself.
    QCOMPARE(TypeIntoDialog([button] { button->click(); }, QString(), answer), QString());
    QCOMPARE(fileName, path);
}

void WindowTest::dialogsCloseTheirCompletionList_data()
{
    AddDialogRows();
}

void WindowTest::dialogsCloseTheirCompletionList()
{
    QFETCH(QString, dialog);
    TempDir dir;
    // Both names begin with "sou", one a folder and one an .iso file, so each of the two dialogs
    // has something to offer in its completion list.
    MakeDir(dir / "source");
    WriteFile(dir / "source.iso", "x");
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = form.SaveDialog1.FileName =
        QString::fromStdString(dir / "start");

    QString failure;
    bool listLeftOpen = false;
    {
        FileDialogWatch watch;
        // A check macro in here would return only from this lambda and leave the dialog open.
        // Problems are therefore written to failure, the dialog is closed so that the click
        // returns, and the text is checked afterwards.
        const WhenModalOpens answer([&failure, &listLeftOpen, &watch](QWidget *opened) {
            auto *nameEdit = opened->findChild<QLineEdit *>(kFileNameEdit);
            if (nameEdit == nullptr || !watch.WaitUntilReady(*opened, failure)) {
                opened->close();
                return;
            }
            // A typed beginning lists the names it begins; while that list is open, it takes
            // the keys, Return among them.
            nameEdit->clear();
            QTest::keyClicks(nameEdit, "sou");
            QWidget *list = nullptr;
            // The list opens some time after the typing, so this polls for up to 5 seconds and
            // keeps the popup it finds in list for the key press below.
            if (!QTest::qWaitFor(
                    [&list] { return (list = QApplication::activePopupWidget()) != nullptr; },
                    5000)) {
                failure = "typing \"sou\" opened no completion list";
                opened->close();
                return;
            }
            // The key goes to the list and not to the field. It must pick the entry and also close
            // the dialog, which is checked next.
            QTest::keyClick(list, Qt::Key_Return);
            if (opened->isVisible()) {
                failure = "Return in the completion list did not close the dialog";
                opened->close();
                return;
            }
            // Looked at while still in the callback, right after the dialog has gone and before
            // the click returns to the test.
            listLeftOpen = QApplication::activePopupWidget() != nullptr;
        });
        DialogButton(form, dialog)->click();
    }
    QCOMPARE(failure, QString());
    QVERIFY2(!listLeftOpen, "the completion list was still open when the dialog closed");
}

void WindowTest::dialogsKeepNoSettings_data()
{
    AddDialogRows();
}

void WindowTest::dialogsKeepNoSettings()
{
    QFETCH(QString, dialog);
    // Where Qt keeps its dialogs' state for the user: main() points it at a folder of its own.
    const QString configFolder = qEnvironmentVariable("XDG_CONFIG_HOME");
    const std::string config = (configFolder + "/QtProject.conf").toStdString();
    TempDir elsewhere;
    // The planted settings name this folder everywhere, and no other part of the test uses it, so
    // finding it in a dialog means that the settings were read.
    const std::string url = "file://" + elsewhere.Path();
    const std::string saved = "[FileDialog]\nviewMode=List\nlastVisited=" + url +
                              "\nhistory=" + url + "\nshortcuts=" + url + "\n";
    WriteFile(config, saved);

    struct Seen
    {
        // Starts as List, the value the checks refuse, so a window that is not a QFileDialog
        // cannot pass.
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
                    seen.Mode = fileDialog->viewMode();
                    seen.Folder = fileDialog->directory().absolutePath();
                    seen.History = fileDialog->history();
                    seen.Sidebar = fileDialog->sidebarUrls();
                    // The switch to List is the change a dialog might store when it closes. The
                    // state above is read first, so seen holds what the dialog opened with.
                    if (auto *list = fileDialog->findChild<QAbstractButton *>(kListModeButton))
                        QTest::mouseClick(list, Qt::LeftButton);
                }
                QTest::keyClick(opened, Qt::Key_Escape);
            });
            button->click();
        }
        return seen;
    };
    // The first opening shows whether the planted file was read, the second whether the switch to
    // List was carried over from the first.
    const Seen first = seenAfterSwitching();
    const Seen second = seenAfterSwitching();
    const QString folder = QString::fromStdString(elsewhere.Path());
    // The file is read and removed before the comparisons. A failing one returns at once, and the
    // file would then be there for the next row.
    const std::string after = ReadFile(config);
    std::remove(config.c_str());

    QCOMPARE(first.Mode, QFileDialog::Detail);
    QCOMPARE(first.Folder, QDir::currentPath());
    QVERIFY(!first.History.contains(folder));
    QVERIFY(!first.Sidebar.contains(QUrl::fromLocalFile(folder)));
    QCOMPARE(second.Mode, QFileDialog::Detail);
    QCOMPARE(after, saved);
    // With the planted file gone the folder must be empty, hidden names included, so the dialogs
    // wrote no other file there either.
    QCOMPARE(QDir(configFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// Sends the standard output into a file while it lives, and keeps what the file held when the
// first message box was shown.
class OutputBeforeTheBox : public QObject
{
public:
    // Keeps a second descriptor for the real standard output, which the destructor uses to put it
    // back.
    OutputBeforeTheBox() : m_saved(::dup(STDOUT_FILENO))
    {
        // Text still in the buffer belongs to the old output. Without this flush it would be
        // written into the file after the switch.
        std::fflush(stdout);
        const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        // Installed on the application, the filter sees the events of every object, so it needs no
        // pointer to a box that does not exist yet.
        qApp->installEventFilter(this);
    }
    ~OutputBeforeTheBox() override
    {
        // Empties the buffer into the file before the descriptors are swapped back, so captured
        // text does not turn up in the test's own output.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

    // Null until a message box is shown. This differs from empty, which means that a box came and
    // nothing had been written before it.
    QByteArray Text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reads the file and not the buffer, so output counts only if the program flushed it
        // before the box opened. The null check keeps the first box's text when another follows.
        if (Text.isNull() && event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
            Text = QByteArray::fromStdString(ReadFile(m_path));
        // false lets the event go on to its object, so the box still appears.
        return false;
    }

private:
    // Members are initialised in the order they are declared, and m_path is built from m_dir, so
    // the folder has to stay first.
    TempDir m_dir;
    const std::string m_path = m_dir / "stdout";
    const int m_saved;
};

void WindowTest::errorInAHandlerAnsweredWithOk()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The form's own handler is taken off, so the click runs only the lambda that throws and opens
    // no folder chooser.
    QVERIFY(QObject::disconnect(form.Button1, SIGNAL(clicked()), &form, SLOT(Button1Click())));
    QObject::connect(form.Button1, &QPushButton::clicked,
                     [] { throw InOutError("Access denied"); });

    ShownBox box;
    QByteArray output;
    {
        OutputBeforeTheBox captured;
        box = AnswerBox([&form] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        // Copied out before the block ends and the object goes. By the time the checks run,
        // standard output is restored and their messages reach the test log.
        output = captured.Text;
    }
    QVERIFY(box.Shown);
    // The message, then the stack in the form of the run-time error's lines, then an empty line.
    QVERIFY2(
        QString::fromUtf8(output).contains(QRegularExpression(
            R"((?m)^An error escaped an event handler: Access denied\n(  \$[0-9A-F]{8}\n)+\n)")),
        output.constData());
    QCOMPARE(box.Title, QString("window_test"));
    QCOMPARE(box.Icon, int(QMessageBox::Critical));
    QVERIFY(box.OffCentre <= 1);
    // The exception's text "Access denied" gets a full stop, then come the two lines that explain
    // the buttons.
    QCOMPARE(box.Text,
             QString("Access denied.\n\nPress Ok to ignore.\nPress Cancel to stop the program."));

    QVERIFY(form.isVisible());
    // After the answer the program must go on as before: the window is still there, takes keys,
    // and Button5 opens its box, so no modal state was left behind.
    QTest::keyClicks(form.Edit1, "still working");
    QCOMPARE(form.Edit1->text(), QString("still working"));
    const ShownBox about = AnswerBox([&form] { QTest::mouseClick(form.Button5, Qt::LeftButton); });
    QVERIFY(about.Shown);
    QCOMPARE(about.Icon, int(QMessageBox::Information));
}

void WindowTest::errorWhileTheErrorBoxIsOpenEndsTheProcess()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited by the child only; main checks it first and calls RunTwoErrors in place of the
    // tests.
    environment.insert("QP_TWO_ERRORS", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The wait is longer than the child's 10 second timer, so a child that lives on after the
    // second error has time to print "not reached", and still fails here.
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // RunTwoErrors returns 3 when its event loop ends in the usual way. Code 0 therefore shows
    // that the process was ended by the handling of the second error.
    QCOMPARE(child.exitCode(), 0);
    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(output.contains("second error"), output.constData());
    QVERIFY(!output.contains("not reached"));
}

// The child of errorWhileTheErrorBoxIsOpenEndsTheProcess: a first error opens the error box,
// and a second one escapes a handler while the box is still waiting for an answer.
int RunTwoErrors(int argc, char **argv)
{
    QuillpressApplication application(argc, argv);
    // Runs as soon as the event loop starts, so the error escapes from an event and not from this
    // function.
    QTimer::singleShot(0, [] { throw InOutError("first error"); });
    // The error box runs an event loop of its own, so this timer fires after 300 ms although the
    // first handler has not returned.
    QTimer::singleShot(300, [] { throw InOutError("second error"); });
    QTimer::singleShot(10000, [] { std::puts("not reached"); });
    application.exec();
    return 3;
}

// The child's role is decided before anything else, because RunTwoErrors makes its own application
// object and Qt allows only one in a process.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QP_TWO_ERRORS"))
        return RunTwoErrors(argc, argv);
    // Before the application opens its own descriptors: only what the window holds is its own.
    MarkDescriptorsCloseOnExec();
    // dialogsKeepNoSettings looks where Qt would keep its dialogs' state, XDG_CONFIG_HOME.
    return RunWindowTest<WindowTest>(argc, argv);
}

#include "window_test.moc"
