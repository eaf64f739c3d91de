// SPDX-License-Identifier: GPL-2.0-or-later
#include "when_modal_opens.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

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

ModalWindowBound::ModalWindowBound(std::chrono::seconds bound) : m_bound(bound), m_poll(new QTimer)
{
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
        // Qt Test names the test function and its row beside the message.
        const QString message =
            QString("the %1 was still open after %2 s").arg(Named(*m_modal)).arg(m_bound.count());
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    // The topmost first: a box that the window opened runs the innermost wait.
    if (QWidget *top = QApplication::activeModalWidget())
        top->close();
}
