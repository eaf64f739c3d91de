// SPDX-License-Identifier: GPL-2.0-or-later
#include "when_modal_opens.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// The modal window by its kind, object name (when it has one of its own) and title.
QString Named(const QWidget &window)
{
    QString name = QString::fromLatin1(window.metaObject()->className());
    if (!window.objectName().isEmpty() && window.objectName() != name)
        name += " " + window.objectName();
    return name + " titled \"" + window.windowTitle() + "\"";
}

} // namespace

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

ModalWindowBound::ModalWindowBound(std::chrono::seconds bound, Report report)
    : m_bound(bound), m_report(std::move(report)), m_poll(new QTimer)
{
    if (!m_report) {
        // Qt Test names the test function and its row beside the message.
        m_report = [](const QString &message) {
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        };
    }
    QObject::connect(m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll->start(50);
}

ModalWindowBound::~ModalWindowBound()
{
    delete m_poll;
}

void ModalWindowBound::Poll()
{
    if (m_modal == nullptr || !m_modal->isVisible()) {
        m_failed = false;
        m_modal = QApplication::activeModalWidget();
        if (m_modal != nullptr && !m_modal->isVisible())
            m_modal = nullptr;
        m_deadline = std::chrono::steady_clock::now() + m_bound;
        return;
    }
    if (std::chrono::steady_clock::now() < m_deadline)
        return;
    if (!m_failed) {
        m_failed = true;
        m_report(QString("the %1 was still open after %2 s, unanswered; the test closes it")
                     .arg(Named(*m_modal))
                     .arg(m_bound.count()));
    }
    // The topmost first: a box that the window opened runs the innermost wait.
    if (QWidget *top = QApplication::activeModalWidget()) {
        if (top != m_modal)
            qWarning("the test closes the %s, open above the unanswered one",
                     qPrintable(Named(*top)));
        top->close();
    }
}
