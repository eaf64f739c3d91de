// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

WhenModalOpens::WhenModalOpens(std::function<void(QWidget *)> action) : m_poll(new QTimer)
{
    QObject::connect(m_poll, &QTimer::timeout, [this, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        m_poll->stop();
        action(modal);
    });
    m_poll->start(20);
}

WhenModalOpens::~WhenModalOpens()
{
    delete m_poll;
}

ShownBox AnswerBox(const std::function<void()> &action, const QString &buttonText)
{
    ShownBox shown;
    const WhenModalOpens answer([&shown, buttonText](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        shown.Shown = true;
        shown.Title = box->windowTitle();
        shown.Text = box->text();
        shown.Icon = box->icon();
        shown.OffCentre =
            (box->geometry().center() - box->screen()->geometry().center()).manhattanLength();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove('&') == buttonText) {
                button->click();
                return;
            }
        }
        box->close();
    });
    action();
    return shown;
}

void TypeIntoDialog(const std::function<void()> &action, const QString &text, bool cancel)
{
    const WhenModalOpens answer([text, cancel](QWidget *dialog) {
        if (cancel) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto *nameEdit = dialog->findChild<QLineEdit *>("fileNameEdit");
        if (nameEdit == nullptr) {
            dialog->close();
            return;
        }
        // The dialog fills its name field once it has read its folder; typing starts after that.
        QTest::qWait(300);
        nameEdit->clear();
        QTest::keyClicks(nameEdit, text);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    action();
}

StandInTerminal::StandInTerminal(Mode mode) : m_savedPath(qgetenv("PATH"))
{
    const char record[] = "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$QP_XTERM_RECORD\"\n";
    const char runAfterE[] = "#!/bin/sh\n"
                             "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                             "shift\n"
                             "exec \"$@\"\n";
    const std::string terminal = m_dir / "xterm";
    WriteFile(terminal, mode == Mode::Recording ? record : runAfterE);
    ::chmod(terminal.c_str(), 0755);
    if (mode == Mode::RunningTheBuilder) {
        const std::string builder = m_dir / "mkisofs";
        WriteFile(builder, record);
        ::chmod(builder.c_str(), 0755);
    }
    qputenv("QP_XTERM_RECORD", QByteArray::fromStdString(m_dir / "record"));
    qputenv("PATH", QByteArray::fromStdString(m_dir.Path()) + ":" + m_savedPath);
}

StandInTerminal::~StandInTerminal()
{
    qputenv("PATH", m_savedPath);
    qunsetenv("QP_XTERM_RECORD");
}

bool StandInTerminal::Ran() const
{
    struct stat status;
    return ::stat((m_dir / "record").c_str(), &status) == 0;
}

QList<QByteArray> StandInTerminal::Arguments() const
{
    if (!Ran())
        return {};
    QByteArray record = QByteArray::fromStdString(ReadFile(m_dir / "record"));
    record.chop(1);
    return record.split('\0');
}
