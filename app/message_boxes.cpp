// SPDX-License-Identifier: GPL-2.0-or-later
#include "message_boxes.h"

#include "application_title.h"

#include <QScreen>

namespace {

// A message box that stands in the middle of the screen, not of the window that is active.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box settles its size only as it is shown, so it is placed after that.
        QMessageBox::showEvent(event);
        move(screen()->geometry().center() - rect().center());
    }
};

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    // No parent: the box blocks every window of the program.
    CentredMessageBox box(icon, title, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("MessageBox"));
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

} // namespace

void ShowMessageBox(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Show(QMessageBox::Information, ApplicationTitle(), lines, QMessageBox::Ok);
}

QMessageBox::StandardButton ShowErrorBox(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString title = ApplicationTitle();
    return Show(QMessageBox::Critical, title.isEmpty() ? QStringLiteral("Error") : title, lines,
                QMessageBox::Ok | QMessageBox::Cancel);
}
