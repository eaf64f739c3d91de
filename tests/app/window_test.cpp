// SPDX-License-Identifier: GPL-2.0-or-later
// The main window built from its description, driven in-process on a real X server.
#include "Unit1.h"
#include "application_title.h"
#include "quillpress_application.h"
#include "window_test_support.h"

#include "charset_file.h"
#include "folder_size.h"
#include "image_commands.h"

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

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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

    void errorInAHandlerAnsweredWithOk();
    void errorWhileTheErrorBoxIsOpenEndsTheProcess();
};

void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Label1") << "Label1"
                            << "QLabel"
                            << "Folder" << QRect(8, 12, 48, 13);
    QTest::newRow("Label2") << "Label2"
                            << "QLabel"
                            << "ISO" << QRect(16, 58, 32, 13);
    QTest::newRow("Label3") << "Label3"
                            << "QLabel"
                            << "Charset" << QRect(8, 124, 38, 13);
    QTest::newRow("Label4") << "Label4"
                            << "QLabel"
                            << "" << QRect(56, 34, 344, 17);
    QTest::newRow("Edit1") << "Edit1"
                           << "QLineEdit"
                           << "" << QRect(56, 8, 328, 23);
    QTest::newRow("Button1") << "Button1"
                             << "QPushButton"
                             << "..." << QRect(392, 6, 40, 25);
    QTest::newRow("Edit2") << "Edit2"
                           << "QLineEdit"
                           << "" << QRect(56, 56, 328, 23);
    QTest::newRow("Button2") << "Button2"
                             << "QPushButton"
                             << "..." << QRect(392, 54, 40, 25);
    QTest::newRow("Edit3") << "Edit3"
                           << "QLineEdit"
                           << "ISO-LABEL" << QRect(58, 86, 192, 23);
    QTest::newRow("charset") << "charset"
                             << "QLineEdit"
                             << "" << QRect(56, 120, 328, 23);
    QTest::newRow("option") << "option"
                            << "QGroupBox"
                            << "Option" << QRect(8, 152, 208, 120);
    QTest::newRow("option0") << "option0"
                             << "QCheckBox"
                             << "LONG JOILET (103 char)" << QRect(10, 18, 188, 33);
    QTest::newRow("option1") << "option1"
                             << "QCheckBox"
                             << "ISO-LEVEL 4 (207 char)" << QRect(10, 51, 188, 33);
    QTest::newRow("option2") << "option2"
                             << "QCheckBox"
                             << "UDF-Format" << QRect(10, 84, 188, 33);
    QTest::newRow("Button3") << "Button3"
                             << "QPushButton"
                             << "Make ISO" << QRect(224, 168, 75, 25);
    QTest::newRow("Button4") << "Button4"
                             << "QPushButton"
                             << "&Close" << QRect(280, 272, 75, 25);
    QTest::newRow("Button5") << "Button5"
                             << "QPushButton"
                             << "About" << QRect(344, 168, 75, 25);
    QTest::newRow("Button6") << "Button6"
                             << "QPushButton"
                             << "Make Video-DVD" << QRect(248, 216, 128, 25);
}

void WindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    TForm1 form;
    // As when shown: the style has polished every control.
    form.ensurePolished();
    QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control != nullptr);
    QWidget *const parent = kind == "QCheckBox" ? form.option : static_cast<QWidget *>(&form);
    QCOMPARE(control->parentWidget(), parent);
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QCOMPARE(control->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        QCOMPARE(group->title(), text);

    // The caption as shown, in the control's own font, fits the room the control gives it: a
    // button's or check box's contents as its style lays them out, the group's width above its
    // first item, a label's or field's contents.
    QRect room = control->contentsRect();
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            kind == "QCheckBox" ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
        room = button->style()->subElementRect(contents, &option, button);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        room = QRect(0, 0, group->width(), group->childrenRect().top());
    }
    const QFontMetrics metrics(control->font());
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
    QCOMPARE(form.geometry(), QRect(332, 178, 439, 316));
}

void WindowTest::resizingMovesNoControl()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.Button4->geometry();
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
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control == form.charset)
            QCOMPARE(control->toolTip(), QString("You can change it in the file charset"));
        else
            QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }
}

void WindowTest::optionItems()
{
    TForm1 form;
    const QStringList texts = {"LONG JOILET (103 char)", "ISO-LEVEL 4 (207 char)", "UDF-Format"};
    const auto items = form.option->findChildren<QCheckBox *>();
    QCOMPARE(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(items[i]->text(), texts[i]);
        QVERIFY(items[i]->isEnabled());
        QCOMPARE(items[i]->size(), QSize(188, 33));
        QCOMPARE(form.OptionChecked(i), i == 0);
    }
    QVERIFY(items[0]->y() < items[1]->y() && items[1]->y() < items[2]->y());
}

void WindowTest::fonts()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control != form.Button6 && control->parentWidget() == &form) {
            QCOMPARE(control->font().pixelSize(), 11);
            QCOMPARE(QFontInfo(control->font()).family(), QString("DejaVu Sans Condensed"));
        }
    }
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
    QVERIFY(QObject::disconnect(&form, SIGNAL(OnCreate()), &form, SLOT(Form1Create())));
    const QList<QPushButton *> buttons = {form.Button1, form.Button2, form.Button3,
                                          form.Button4, form.Button5, form.Button6};
    for (int i = 0; i < buttons.size(); ++i) {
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
    const QByteArray line = "-publisher " + value;
    struct BesideTheProgram
    {
        const std::string Path = CharsetFilePath();
        ~BesideTheProgram() { std::remove(Path.c_str()); }
    } charsetFile;
    WriteFile(charsetFile.Path, (line + "\nsecond line\n").toStdString());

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
    for (QLineEdit *field : {form.Edit1, form.Edit2, form.Edit3}) {
        field->setText(text);
        QCOMPARE(field->text().size(), text.size());
    }
}

void WindowTest::buildButtons_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("charsetText");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("arguments");

    const QStringList head = {"-T", "Burn ISO", "-hold", "-e", "mkisofs"};
    const QStringList tail = {"-V", "ISO-LABEL", "-o", "/o/x.iso", "/src"};
    const QList<bool> item0 = {true, false, false};
    QTest::newRow("item 0 at start")
        << "/src"
        << "/o/x.iso"
        << "ISO-LABEL"
        << "" << item0 << ""
        << head + QStringList{"-joliet-long", "-T", "-D", "-rational-rock"} + tail;
    QTest::newRow("no item") << "/src"
                             << "/o/x.iso"
                             << "ISO-LABEL"
                             << "" << QList<bool>{0, 0, 0} << ""
                             << head + QStringList{"-J", "-T", "-D", "-rational-rock"} + tail;
    QTest::newRow("item 1") << "/src"
                            << "/o/x.iso"
                            << "ISO-LABEL"
                            << "" << QList<bool>{0, 1, 0} << ""
                            << head + QStringList{"-J", "-iso-level", "4",
                                                  "-T", "-D",         "-rational-rock"} +
                                   tail;
    QTest::newRow("items 0 1 2 and two words")
        << "/src"
        << "/o/x.iso"
        << "ISO-LABEL"
        << "  -input-charset\t iso8859-1 " << QList<bool>{1, 1, 1} << ""
        << head + QStringList{"-joliet-long",   "-iso-level",     "4",        "-udf", "-T", "-D",
                              "-rational-rock", "-input-charset", "iso8859-1"} +
               tail;
    QTest::newRow("fields with blanks and quotes")
        << "/my \"src\" $HOME"
        << "/o/it's a \\ file"
        << ""
        << "" << item0 << "" << head + QStringList{"-joliet-long",
                                                   "-T",
                                                   "-D",
                                                   "-rational-rock",
                                                   "-V",
                                                   "",
                                                   "-o",
                                                   "/o/it's a \\ file",
                                                   "/my \"src\" $HOME"};
    QTest::newRow("folder of one blank")
        << " "
        << "x"
        << "L"
        << "" << QList<bool>{0, 0, 0} << ""
        << head + QStringList{"-J", "-T", "-D", "-rational-rock", "-V", "L", "-o", "x", " "};
    QTest::newRow("both empty") << ""
                                << ""
                                << "L"
                                << "" << item0 << "Choose a folder" << QStringList();
    QTest::newRow("output empty") << "/src"
                                  << ""
                                  << "L"
                                  << "" << item0 << "Choose an ISO-FILE" << QStringList();
}

void WindowTest::buildButtons()
{
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QFETCH(QString, label);
    QFETCH(QString, charsetText);
    QFETCH(QList<bool>, ticked);
    QFETCH(QString, message);
    QFETCH(QStringList, arguments);

    for (const bool dvd : {false, true}) {
        StandInTerminal terminal;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(form.Edit1, folder);
        QTest::keyClicks(form.Edit2, output);
        form.Edit3->clear();
        QTest::keyClicks(form.Edit3, label);
        QTest::keyClicks(form.charset, charsetText);
        for (int i = 0; i < 3; ++i) {
            // A check box toggles on its mark or its text, not on the room beyond the text.
            auto *item = form.findChild<QCheckBox *>(QString("option%1").arg(i));
            if (form.OptionChecked(i) != ticked[i])
                QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
            QCOMPARE(form.OptionChecked(i), ticked[i]);
        }
        QPushButton *button = dvd ? form.Button6 : form.Button3;
        const ShownBox box = AnswerBox([button] { QTest::mouseClick(button, Qt::LeftButton); });
        if (!message.isEmpty()) {
            QVERIFY(box.Shown);
            QCOMPARE(box.Text, message);
            QCOMPARE(box.Title, ApplicationTitle());
            QCOMPARE(box.Icon, int(QMessageBox::Information));
            QVERIFY(box.OffCentre <= 1);
            QVERIFY(!terminal.Ran());
            QCOMPARE(form.Edit1->text(), folder);
            continue;
        }
        QVERIFY(!box.Shown);
        QList<QByteArray> expected;
        if (dvd) {
            for (const QString &word : QStringList{"-T", "Build VIDEO-DVD", "-hold", "-e",
                                                   "mkisofs", "-dvd-video", "-udf", "-o"})
                expected << word.toUtf8();
            expected << output.toUtf8() << folder.toUtf8();
        } else {
            for (const QString &word : arguments)
                expected << word.toUtf8();
        }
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
    QCOMPARE(terminal.Arguments(),
             QList<QByteArray>({"-T", "Build VIDEO-DVD", "-hold", "-e", "mkisofs", "-dvd-video",
                                "-udf", "-o", "/o/dvd.img", "/src"}));
}

void WindowTest::injectionProbesRunNothing_data()
{
    QTest::addColumn<QString>("probe");
    QTest::newRow("command substitution") << "$(touch P)";
    QTest::newRow("back quotes") << "`touch P`";
    QTest::newRow("semicolon") << "; touch P";
    QTest::newRow("pipe") << "| touch P";
    QTest::newRow("and") << "&& touch P";
    QTest::newRow("closing the quote") << "' ; touch P ; '";
    QTest::newRow("double quotes") << "\" ; touch P ; \"";
    QTest::newRow("newline") << "x\ntouch P";
    QTest::newRow("redirection") << "> P";
    QTest::newRow("variable") << "${IFS}touch${IFS}P";
}

void WindowTest::injectionProbesRunNothing()
{
    QFETCH(QString, probe);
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
    QList<QByteArray> expected = {"-joliet-long", "-T", "-D", "-rational-rock"};
    for (const std::string &piece : SplitCharsetText(probe.toStdString()))
        expected << QByteArray::fromStdString(piece);
    expected << "-V" << probe.toUtf8() << "-o" << probe.toUtf8() << probe.toUtf8();
    const QList<QByteArray> isoArguments = terminal.Arguments();

    form.Button6->click();
    const QList<QByteArray> dvdArguments = terminal.Arguments();
    QDir::setCurrent(savedDir);

    QCOMPARE(isoArguments, expected);
    QCOMPARE(dvdArguments,
             QList<QByteArray>({"-dvd-video", "-udf", "-o", probe.toUtf8(), probe.toUtf8()}));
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
    QCOMPARE(box.Title, QString("window_test"));
    QCOMPARE(box.Icon, int(QMessageBox::Information));
    QVERIFY2(box.OffCentre <= 1, qPrintable(QString::number(box.OffCentre)));
    const QStringList lines = box.Text.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(!box.Text.contains('\r'));
    QVERIFY(lines[1].contains("https://") && lines[2].contains("https://"));
    QCOMPARE(form.Edit1->text(), QString("kept"));
}

void WindowTest::closeButtonClosesTheWindow()
{
    TForm1 form;
    form.show();
    form.activateWindow();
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
            const WhenModalOpens answer([&seen](QWidget *dialog) {
                auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
                if (fileDialog != nullptr) {
                    seen.Title = fileDialog->windowTitle();
                    seen.Filters = fileDialog->nameFilters();
                    seen.Native = !fileDialog->testOption(QFileDialog::DontUseNativeDialog);
                    seen.FoldersOnly = fileDialog->testOption(QFileDialog::ShowDirsOnly);
                    seen.AsksBeforeReplacing =
                        !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
                }
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            button->click();
        }
        return seen;
    };
    const Seen chooser = seenAfter(form.Button1);
    QCOMPARE(chooser.Title, QString("Verzeichnis auswählen"));
    QVERIFY(!chooser.Native);
    QVERIFY(!chooser.FoldersOnly);

    const Seen save = seenAfter(form.Button2);
    QCOMPARE(save.Title, QString("Datei sichern als"));
    QCOMPARE(save.Filters, QStringList{"ISO (*.iso)"});
    QVERIFY(!save.Native);
    QVERIFY(!save.AsksBeforeReplacing);
}

void WindowTest::folderChooser_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::addColumn<bool>("sized");
    QTest::newRow("a folder") << "tree"
                              << "tree" << true;
    QTest::newRow("dots resolved") << "tree/sub/../."
                                   << "tree" << true;
    QTest::newRow("a file") << "tree/file"
                            << "tree/file" << false;
    QTest::newRow("a name that does not exist") << "missing"
                                                << "missing" << false;
}

void WindowTest::folderChooser()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    QFETCH(bool, sized);
    TempDir dir;
    MakeDir(dir / "tree");
    MakeDir(dir / "tree/sub");
    WriteFile(dir / "tree/file", std::string(3 << 20, 'x'));

    TForm1 form;
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(dir / "start");
    TypeIntoDialog([&form] { form.Button1->click(); }, typed);
    const QString expected = QString::fromStdString(dir.Path()) + "/" + expectedRelative;
    QCOMPARE(form.Edit1->text(), expected);
    const QString size =
        QString::fromStdString(FolderSizeText(FolderSize(expected.toStdString(), true)));
    QCOMPARE(form.Label4->text(), size);
    QCOMPARE(form.Label4->text(), QString(sized ? "Folder size: 3.00 MB" : "Folder size: 0.00 MB"));
}

void WindowTest::folderChooserCancelChangesNothing()
{
    TForm1 form;
    form.Edit1->setText("typed");
    form.Label4->setText("before");
    TypeIntoDialog([&form] { form.Button1->click(); }, QString(), true);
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
        const WhenModalOpens cancel([&shown](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            shown = fileDialog != nullptr ? fileDialog->directory().absolutePath() : QString();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.Button1->click();
        return shown;
    };

    QCOMPARE(shownAtStart(), QDir::currentPath());

    TypeIntoDialog([&form] { form.Button1->click(); }, QString::fromStdString(dir / "a/b"));
    QCOMPARE(form.SelectDirectoryDialog1.FileName, QString::fromStdString(dir / "a/b"));
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
    QVERIFY(form.SelectDirectoryDialog1.FileName.isEmpty());
    QCOMPARE(shownAtStart(), QString::fromStdString(dir / "a"));
}

void WindowTest::saveDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedRelative");
    QTest::newRow("no dot, nothing there") << "image"
                                           << "image.iso";
    QTest::newRow("another extension") << "image.img"
                                       << "image.img";
    QTest::newRow("ends in a dot") << "image."
                                   << "image.";
    QTest::newRow("a file of that name exists") << "existing"
                                                << "existing";
    QTest::newRow("an existing iso asks nothing") << "old.iso"
                                                  << "old.iso";
    QTest::newRow("dot only in a folder name") << "with.dot/image"
                                               << "with.dot/image.iso";
    QTest::newRow("an existing folder is chosen, not entered") << "folder"
                                                               << "folder";
    QTest::newRow("an existing folder with a dot is chosen") << "with.dot"
                                                             << "with.dot";
    QTest::newRow("home expanded") << "~/home-image"
                                   << "with.dot/home-image.iso";
}

void WindowTest::saveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedRelative);
    TempDir dir;
    WriteFile(dir / "existing", "x");
    WriteFile(dir / "old.iso", "x");
    MakeDir(dir / "with.dot");
    MakeDir(dir / "folder");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(dir / "with.dot"));

    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(dir / "start");
    TypeIntoDialog([&form] { form.Button2->click(); }, typed);
    qputenv("HOME", savedHome);
    QCOMPARE(form.Edit2->text(), QString::fromStdString(dir.Path()) + "/" + expectedRelative);
    QVERIFY(form.Label4->text().isEmpty());
}

void WindowTest::saveDialogCancelChangesNothing()
{
    TForm1 form;
    form.Edit2->setText("typed");
    TypeIntoDialog([&form] { form.Button2->click(); }, QString(), true);
    QCOMPARE(form.Edit2->text(), QString("typed"));
    QVERIFY(form.SaveDialog1.FileName.isEmpty());
}

// Sends the standard output into a file while it lives, and keeps what the file held when the
// first message box was shown.
class OutputBeforeTheBox : public QObject
{
public:
    OutputBeforeTheBox() : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        qApp->installEventFilter(this);
    }
    ~OutputBeforeTheBox() override
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

    QByteArray Text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (Text.isNull() && event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
            Text = QByteArray::fromStdString(ReadFile(m_path));
        return false;
    }

private:
    TempDir m_dir;
    const std::string m_path = m_dir / "stdout";
    const int m_saved;
};

void WindowTest::errorInAHandlerAnsweredWithOk()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QObject::disconnect(form.Button1, SIGNAL(clicked()), &form, SLOT(Button1Click())));
    QObject::connect(form.Button1, &QPushButton::clicked,
                     [] { throw InOutError("Access denied"); });

    ShownBox box;
    QByteArray output;
    {
        OutputBeforeTheBox captured;
        box = AnswerBox([&form] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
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
    QCOMPARE(box.Text,
             QString("Access denied.\n\nPress Ok to ignore.\nPress Cancel to stop the program."));

    QVERIFY(form.isVisible());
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
    environment.insert("QP_TWO_ERRORS", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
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
    QTimer::singleShot(0, [] { throw InOutError("first error"); });
    QTimer::singleShot(300, [] { throw InOutError("second error"); });
    QTimer::singleShot(10000, [] { std::puts("not reached"); });
    application.exec();
    return 3;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QP_TWO_ERRORS"))
        return RunTwoErrors(argc, argv);
    QuillpressApplication application(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
