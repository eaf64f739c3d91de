// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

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

StandInTerminal::StandInTerminal(Mode mode)
{
    if (mode == Mode::Recording) {
        m_standIns.AddRecorder("xterm");
    } else {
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
    for (const std::string &argument : m_standIns.Arguments())
        arguments << QByteArray::fromStdString(argument);
    return arguments;
}

QList<int> StandInTerminal::Descriptors() const
{
    const std::vector<int> descriptors = m_standIns.Descriptors();
    return QList<int>(descriptors.begin(), descriptors.end());
}
