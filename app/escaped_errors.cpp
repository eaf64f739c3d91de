// SPDX-License-Identifier: GPL-2.0-or-later
#include "escaped_errors.h"

#include "quillpress_application.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// Catches exceptions before they reach Qt's frames and routes each by whether a CreationErrors is
// registered in this pointer. If one is, the error is kept there for Rethrow; if not, its message
// goes to the application's error box. Without a QuillpressApplication to show it, the message
// goes to stderr and the program aborts.
CreationErrors *g_creation = nullptr;

QString MessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &known) {
        return QString::fromUtf8(known.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

void CatchEscapedErrors(const std::function<void()> &body) noexcept
{
    std::exception_ptr error;
    try {
        body();
        return;
    } catch (...) {
        error = std::current_exception();
    }
    if (g_creation != nullptr) {
        // When A and then B escape during creation, A stays and B is dropped.
        if (!g_creation->m_first)
            g_creation->m_first = error;
        return;
    }
    // The box runs an event loop of its own; it is shown once the exception has been handled.
    const QString message = MessageOf(error);
    auto *application = qobject_cast<QuillpressApplication *>(QCoreApplication::instance());
    if (application == nullptr) {
        std::fprintf(stderr, "An error escaped an event handler: %s\n", qPrintable(message));
        std::abort();
    }
    application->ReportHandlerError(message);
}

CreationErrors::CreationErrors()
{
    g_creation = this;
}

CreationErrors::~CreationErrors()
{
    g_creation = nullptr;
}

void CreationErrors::Rethrow()
{
    // Unregistered before the throw, so an error that escapes from here on is reported, not kept.
    g_creation = nullptr;
    if (m_first)
        std::rethrow_exception(m_first);
}
