// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's handlers (app/Unit1.cpp): the build buttons with a stand-in terminal, the
// charset line, the About box and Close. Driven in-process on a real X server.
#include "Unit1.h"
#include "application_title.h"
#include "image_arguments.h"
#include "window_layout.h"
#include "window_test_support.h"

#include "charset_file.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>

// Fills in the form, presses its buttons and checks the command the terminal was given or the
// message box that came up. A build test creates a StandInTerminal before it presses a build
// button, then compares the recorded words with those from TerminalArguments, VideoDvdArguments or
// the IsoCases table, which Recorded converts to the same type. A click that may open a message
// box runs inside AnswerBox, which returns what the box showed. main marks the inherited
// descriptors before RunWindowTest starts, because one test counts the descriptors that reach the
// terminal.
class Unit1HandlersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsTakeTextOfAnyLength();
    void buildButtons_data();
    void buildButtons();
    void videoDvdIgnoresLabelCharsetAndItems();
    void terminalGetsOnlyTheStandardDescriptors();
    void injectionProbesRunNothing_data();
    void injectionProbesRunNothing();
    void aboutBox();
    void closeButtonClosesTheWindow();
};

void Unit1HandlersTest::fieldsTakeTextOfAnyLength()
{
    // Qt's line edit would cut its text at 32767 characters. The charset file's first line is
    // taken whole, into the field and on to mkisofs; the other fields keep what they are given.
    const QByteArray value(50000 - 11, 'x');
    // "-publisher " is 11 characters long, so with the 49989 of the value the line has exactly
    // 50000, well past the 32767 limit.
    const QByteArray line = "-publisher " + value;
    struct BesideTheProgram
    {
        // The destructor removes the file however the test ends. A failing QCOMPARE returns from
        // the function at once, and a file left behind would fill the charset field of forms built
        // by later tests.
        const std::string Path = CharsetFilePath();
        ~BesideTheProgram() { std::remove(Path.c_str()); }
    } charsetFile;
    // Written before the form is built, because the field is expected to hold the text as soon as
    // the form exists. The second line must not appear in it.
    WriteFile(charsetFile.Path, (line + "\nsecond line\n").toStdString());

    StandInTerminal terminal(StandInTerminal::Mode::RunningTheBuilder);
    TForm1 form;
    // The sizes are compared first, so a cut text is reported as two numbers and not as two very
    // long strings.
    QCOMPARE(form.charset->text().size(), line.size());
    QCOMPARE(form.charset->text().toUtf8(), line);
    form.Edit1->setText("/src");
    form.Edit2->setText("/o/x.iso");
    form.Button3->click();
    const QList<QByteArray> arguments = terminal.Arguments();
    // indexOf gives -1 when the word is missing. The check below also makes sure that a word
    // follows it, so that at + 1 stays in range.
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

namespace {

// The words as the stand-in records them.
QList<QByteArray> Recorded(const Args &words)
{
    // One entry for each word, in the same order; blanks or line breaks inside a word do not split
    // it.
    QList<QByteArray> recorded;
    for (const std::string &word : words)
        recorded << QByteArray::fromStdString(word);
    return recorded;
}

} // namespace

// The rows of the library test's table, typed into the window.
void Unit1HandlersTest::buildButtons_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("charsetText");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("arguments");

    for (const IsoCase &c : IsoCases()) {
        // A row with a message expects no command, and buildButtons goes on before it would read
        // this list, so it stays empty. Other rows expect the terminal's own words, with the
        // window title, followed by the image words.
        const QList<QByteArray> arguments =
            c.Message.empty() ? Recorded(TerminalArguments("Burn ISO")) + Recorded(c.Arguments)
                              : QList<QByteArray>();
        QList<bool> ticked;
        // Field points to a member of the request, so ticked[i] always belongs to kOptionItems[i].
        // buildButtons relies on that shared index.
        for (const OptionItem &item : kOptionItems)
            ticked << c.Request.*item.Field;
        const ImageRequest &request = c.Request;
        // The values must be streamed in the order the columns were added above.
        QTest::newRow(c.Name) << QString::fromStdString(request.SourceFolder)
                              << QString::fromStdString(request.OutputFile)
                              << QString::fromStdString(request.VolumeLabel)
                              << QString::fromStdString(request.CharsetText) << ticked
                              << QString::fromStdString(c.Message) << arguments;
    }
}

void Unit1HandlersTest::buildButtons()
{
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QFETCH(QString, label);
    QFETCH(QString, charsetText);
    QFETCH(QList<bool>, ticked);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, arguments);

    // Each row is run twice, with Button3 and then Button6, each time with a new terminal and
    // form, so nothing typed or recorded in the first pass reaches the second. A row's message is
    // expected from both buttons.
    for (const bool dvd : {false, true}) {
        StandInTerminal terminal;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(form.Edit1, folder);
        QTest::keyClicks(form.Edit2, output);
        // Typing adds to what a field holds, so the label field is emptied first. The other fields
        // are typed into as they are and must start empty.
        form.Edit3->clear();
        QTest::keyClicks(form.Edit3, label);
        QTest::keyClicks(form.charset, charsetText);
        for (int i = 0; i < ticked.size(); ++i) {
            // A check box toggles on its mark or its text, not on the room beyond the text.
            auto *item = form.findChild<QCheckBox *>(kOptionItems[i].Name);
            // Only a box that differs from the row is clicked. With item 0 ticked at the start, a
            // row of false, true, false clicks items 0 and 1 and leaves item 2 alone.
            if (form.OptionChecked(i) != ticked[i])
                QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
            QCOMPARE(form.OptionChecked(i), ticked[i]);
        }
        QPushButton *button = dvd ? form.Button6 : form.Button3;
        // A message box is modal and the click does not return until it is answered, so the click
        // is handed to AnswerBox and not made directly.
        const ShownBox box = AnswerBox([button] { QTest::mouseClick(button, Qt::LeftButton); });
        if (!message.isEmpty()) {
            QVERIFY(box.Shown);
            QCOMPARE(box.Text, message);
            QCOMPARE(box.Title, ApplicationTitle());
            QCOMPARE(box.Icon, int(QMessageBox::Information));
            QVERIFY(box.OffCentre <= 1);
            QVERIFY(!terminal.Ran());
            // The message must leave the typed folder in place for the user to correct the rest.
            QCOMPARE(form.Edit1->text(), folder);
            continue;
        }
        QVERIFY(!box.Shown);
        // For the DVD only the folder and output are used; the row's label, charset text and ticks
        // must leave no trace in the command.
        const QList<QByteArray> expected =
            dvd ? Recorded(TerminalArguments("Build VIDEO-DVD")) +
                      Recorded(VideoDvdArguments(folder.toStdString(), output.toStdString()))
                : arguments;
        QCOMPARE(terminal.Arguments(), expected);
    }
}

void Unit1HandlersTest::videoDvdIgnoresLabelCharsetAndItems()
{
    StandInTerminal terminal;
    TForm1 form;
    form.Edit1->setText("/src");
    form.Edit2->setText("/o/dvd.img");
    form.Edit3->setText("other label");
    form.charset->setText("-a -b");
    // Together with item 0, ticked from the start, this ticks every item that optionally changes
    // the ISO command, while the expected words below are built from the two paths alone.
    form.SetOptionChecked(1, true);
    form.SetOptionChecked(2, true);
    form.Button6->click();
    QCOMPARE(terminal.Arguments(), Recorded(TerminalArguments("Build VIDEO-DVD")) +
                                       Recorded(VideoDvdArguments("/src", "/o/dvd.img")));
}

void Unit1HandlersTest::terminalGetsOnlyTheStandardDescriptors()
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
    // The lists must be equal, so a missing descriptor fails as well as an extra one. With an
    // extra 5 the message would read "the terminal was given 0 1 2 5".
    QVERIFY2(given == QList<int>(kStandardDescriptors.begin(), kStandardDescriptors.end()),
             qPrintable("the terminal was given " + numbers.join(' ')));
}

void Unit1HandlersTest::injectionProbesRunNothing_data()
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
    // A line break is not a blank for this split: the text is cut only at the space, into
    // "x\ntouch" and "P".
    QTest::newRow("newline") << "x\ntouch P" << QList<QByteArray>{"x\ntouch", "P"};
    QTest::newRow("redirection") << "> P" << QList<QByteArray>{">", "P"};
    // There is no blank here, so the text stays one piece. A shell that expanded ${IFS} would turn
    // it into the two words "touch" and "P".
    QTest::newRow("variable") << "${IFS}touch${IFS}P" << QList<QByteArray>{"${IFS}touch${IFS}P"};
}

void Unit1HandlersTest::injectionProbesRunNothing()
{
    QFETCH(QString, probe);
    QFETCH(QList<QByteArray>, pieces);
    // Every field and the extra options hold the probe; the stand-in terminal runs the builder
    // as the real one does, so anything the shell expanded or split would show here.
    TempDir workingDir;
    // The probes name P without a folder, so one that ran would leave the file in the temporary
    // folder made current here, where the last check looks.
    const QString savedDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(workingDir.Path())));
    StandInTerminal terminal(StandInTerminal::Mode::RunningTheBuilder);
    TForm1 form;
    form.Edit1->setText(probe);
    form.Edit2->setText(probe);
    form.Edit3->setText(probe);
    form.charset->setText(probe);
    form.Button3->click();
    // The expected order is the ticked item's option, the fixed options, the pieces, then label,
    // output and folder, each as one whole word. For "> P" the end is: ">", "P", "-V", "> P",
    // "-o", "> P", "> P".
    QList<QByteArray> expected = Recorded({"-joliet-long"}) + Recorded(kFixedOptions);
    expected << pieces << "-V" << probe.toUtf8() << "-o" << probe.toUtf8() << probe.toUtf8();
    const QList<QByteArray> isoArguments = terminal.Arguments();

    form.Button6->click();
    const QList<QByteArray> dvdArguments = terminal.Arguments();
    // Put back before the comparisons, because a failing one returns at once and would leave later
    // tests in the temporary folder.
    QDir::setCurrent(savedDir);

    QCOMPARE(isoArguments, expected);
    QCOMPARE(dvdArguments, Recorded(VideoDvdArguments(probe.toStdString(), probe.toStdString())));
    QVERIFY(QDir(QString::fromStdString(workingDir.Path()))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                .isEmpty());
}

void Unit1HandlersTest::aboutBox()
{
    TForm1 form;
    form.Edit1->setText("kept");
    const ShownBox box = AnswerBox([&form] { form.Button5->click(); });
    QVERIFY(box.Shown);
    QCOMPARE(box.Title, ApplicationTitle());
    // The box carries the name of the running test program, so renaming the executable means
    // changing this text too.
    QCOMPARE(box.Title, QString("unit1_handlers_test"));
    QCOMPARE(box.Icon, int(QMessageBox::Information));
    QVERIFY2(box.OffCentre <= 1, qPrintable(QString::number(box.OffCentre)));
    QCOMPARE(box.Text, QString::fromStdString(AboutBoxText()));
    QCOMPARE(form.Edit1->text(), QString("kept"));
}

void Unit1HandlersTest::closeButtonClosesTheWindow()
{
    TForm1 form;
    form.show();
    form.activateWindow();
    // A shortcut is delivered only to the active window, so being exposed is not enough before
    // Alt+C is sent.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!form.isVisible());
    // Closing hides the form without destroying it, so it can be shown again and closed the second
    // way, by a click.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button4->click();
    QVERIFY(!form.isVisible());
}

int main(int argc, char **argv)
{
    // Before the application opens its own descriptors: only what the window holds is its own.
    MarkDescriptorsCloseOnExec();
    return RunWindowTest<Unit1HandlersTest>(argc, argv);
}

#include "unit1_handlers_test.moc"
