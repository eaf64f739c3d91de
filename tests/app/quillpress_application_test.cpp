// SPDX-License-Identifier: GPL-2.0-or-later
// The error box for an error that escapes a handler (app/quillpress_application.cpp), stopped
// where the handler was called (app/escaped_errors.cpp); an error of the creation handler, which
// ends the creation; and a second error while the box is open, in a child run of this program.
// No test here catches what reaches Qt: an exception that went past the handler's caller would
// end the program, as it does on an architecture whose unwind tables do not reach Qt's frames.
#include "Unit1.h"
#include "escaped_errors.h"
#include "quillpress_application.h"
#include "window_test_support.h"

#include "charset_file.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class QuillpressApplicationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorInAHandlerAnsweredWithOk();
    void errorInTheCreationHandlerEndsTheCreation();
    void errorWhileTheErrorBoxIsOpenEndsTheProcess();
};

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

// A folder named charset beside the program while it lives: reading it fails with "Access
// denied".
struct CharsetFolder
{
    CharsetFolder() { MakeDir(Path); }
    ~CharsetFolder() { ::rmdir(Path.c_str()); }
    const std::string Path = CharsetFilePath();
};

void QuillpressApplicationTest::errorInAHandlerAnsweredWithOk()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const CharsetFolder unreadable;

    // The creation handler run again through its binding, now that the window is made: the
    // error it throws is the one an unreadable charset gives at start.
    ShownBox box;
    QByteArray output;
    {
        OutputBeforeTheBox captured;
        box = AnswerBox([&form] { Q_EMIT form.OnCreate(); });
        output = captured.Text;
    }
    QVERIFY(box.Shown);
    // The message, then the stack in the form of the run-time error's lines, then an empty line.
    QVERIFY2(
        QString::fromUtf8(output).contains(QRegularExpression(
            R"((?m)^An error escaped an event handler: Access denied\n(  \$[0-9A-F]{8}\n)+\n)")),
        output.constData());
    QCOMPARE(box.Title, QString("quillpress_application_test"));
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

void QuillpressApplicationTest::errorInTheCreationHandlerEndsTheCreation()
{
    const CharsetFolder unreadable;
    QString message;
    const ShownBox box = AnswerBox([&message] {
        try {
            TForm1 form;
        } catch (const InOutError &error) {
            message = QString::fromUtf8(error.what());
        }
    });
    QVERIFY2(!box.Shown, qPrintable(box.Text));
    QCOMPARE(message, QString("Access denied"));
    QCOMPARE(Form1, nullptr);
}

void QuillpressApplicationTest::errorWhileTheErrorBoxIsOpenEndsTheProcess()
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
    QTimer::singleShot(0, [] { CatchEscapedErrors([] { throw InOutError("first error"); }); });
    QTimer::singleShot(300, [] { CatchEscapedErrors([] { throw InOutError("second error"); }); });
    QTimer::singleShot(10000, [] { std::puts("not reached"); });
    application.exec();
    return 3;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QP_TWO_ERRORS"))
        return RunTwoErrors(argc, argv);
    return RunWindowTest<QuillpressApplicationTest>(argc, argv);
}

#include "quillpress_application_test.moc"
