// SPDX-License-Identifier: GPL-2.0-or-later
#include "quillpress_application.h"

#include "Unit1.h"
#include "file_dialogs.h"
#include "message_boxes.h"

#include <QIcon>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

namespace {

// Ends the process at once with status after the standard output has been written out.
[[noreturn]] void EndProcess(int status)
{
    std::fflush(stdout);
    ::_exit(status);
}

// A code address as an offset into the module that holds it, which stays the same from run to
// run; eight upper-case hexadecimal digits.
void WriteCodeAddress(const char *prefix, void *address)
{
    Dl_info module = {};
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address);
    if (::dladdr(address, &module) != 0 && module.dli_fbase != nullptr)
        offset -= reinterpret_cast<std::uintptr_t>(module.dli_fbase);
    std::printf("%s$%08X\n", prefix, static_cast<unsigned>(offset & 0xFFFFFFFFu));
}

// The stack from the caller on, one indented code address a line, then an empty line; all of it
// is written out at once.
[[gnu::noinline]] void WriteStack()
{
    void *frames[32];
    const int count = ::backtrace(frames, 32);
    for (int i = 1; i < count; ++i)
        WriteCodeAddress("  ", frames[i]);
    std::printf("\n");
    std::fflush(stdout);
}

// The run-time error line for a window that could not be created, then the stack.
[[gnu::noinline]] void WriteRuntimeError217()
{
    std::printf("Runtime error 217 at ");
    WriteCodeAddress("", __builtin_return_address(0));
    WriteStack();
}

// The lines for an error that escaped a handler while the event loop ran: its message, then the
// stack of the place that caught it. They are out before the error box asks for an answer, so
// they are there whatever the answer.
[[gnu::noinline]] void WriteHandlerError(const QString &message)
{
    std::printf("An error escaped an event handler: %s\n", message.toUtf8().constData());
    WriteStack();
}

// The line for an error that ended the creation of the window, out before the error box; the
// run-time error line with the addresses follows only after OK.
void WriteCreationError(const QString &message)
{
    std::printf("An error ended the creation of the window: %s\n", message.toUtf8().constData());
    std::fflush(stdout);
}

QString MessageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QuillpressApplication::QuillpressApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    PrepareDialogs();
    // Every window of the program carries its icon, the installed icon drawn at 128 pixels, and
    // names the desktop entry through which the desktop matches it to its launcher.
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillpress.png")));
    setDesktopFileName(QStringLiteral("quillpress"));
}

int QuillpressApplication::Run()
{
    std::unique_ptr<TForm1> window;
    try {
        window = std::make_unique<TForm1>();
    } catch (const std::exception &error) {
        WriteCreationError(MessageOf(error));
        ReportError(MessageOf(error));
        WriteRuntimeError217();
        return 217;
    }
    window->show();
    return exec();
}

void QuillpressApplication::ReportHandlerError(const QString &message)
{
    WriteHandlerError(message);
    ReportError(message);
}

void QuillpressApplication::ReportError(const QString &message)
{
    if (m_reporting) {
        std::printf("An error occurred while an earlier one was reported: %s\n",
                    message.toUtf8().constData());
        EndProcess(0);
    }
    m_reporting = true;
    if (ShowErrorBox(ErrorBoxText(message)) != QMessageBox::Ok)
        EndProcess(0);
    m_reporting = false;
}

QString ErrorBoxText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QStringLiteral("\r\rPress Ok to ignore.\rPress Cancel to stop the program.");
    return text;
}
