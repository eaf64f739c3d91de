// SPDX-License-Identifier: GPL-2.0-or-later
// The application's life: start-up, the event loop, and the error box for errors that escape a
// handler.
#pragma once

#include <QApplication>
#include <QString>

class QuillpressApplication : public QApplication
{
    Q_OBJECT
public:
    QuillpressApplication(int &argc, char **argv);

    // Creates the main window, shows it and runs the event loop until it is closed. Returns 0
    // after a normal end, 217 when the window could not be created and the user chose OK in the
    // error box; the error's message is written to the standard output before the box, the
    // run-time error line after OK.
    int Run();

    // Reports an error that escaped a handler while the event loop ran: its message and the
    // stack are written to the standard output, then the error box asks; returns after OK.
    // Called where the handler was called (CatchEscapedErrors), so Qt's frames see no exception.
    void ReportHandlerError(const QString &message);

    // Shows the error box for message. Returns when the user chose OK; any other answer ends the
    // process with status 0, and so does an error while a box is already open.
    void ReportError(const QString &message);

private:
    bool m_reporting = false;
};

// The error box's text: the message with a final ".", then the two instructions, the lines
// separated by carriage returns.
QString ErrorBoxText(const QString &message);
