// SPDX-License-Identifier: GPL-2.0-or-later
// The window tests' bound on modal windows that nobody answers: it reports such a window and
// closes it, the topmost first, reports each of two that nobody answers, and leaves alone one
// that is answered in time.
#include "when_modal_opens.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Should the bound never close the window, this ends the wait in its place.
constexpr int kBackstopMs = 5000;

// Runs the dialog modally, ended after the backstop if nothing else ends it first; true when
// the backstop had to end it.
bool ExecUntilBackstop(QDialog &dialog)
{
    bool endedByBackstop = false;
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&] {
        endedByBackstop = true;
        for (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr;
             modal = QApplication::activeModalWidget())
            modal->close();
    });
    backstop.start(kBackstopMs);
    dialog.exec();
    return endedByBackstop;
}

} // namespace

class ModalWindowBoundTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unansweredBoxIsReportedAndClosed();
    void boxAnsweredInTimeIsLeftAlone();
    void windowAboveTheUnansweredOneIsClosedFirst();
    void twoBoxesOpenAtOnceAreEachReported();
};

void ModalWindowBoundTest::unansweredBoxIsReportedAndClosed()
{
    QStringList reports;
    const ModalWindowBound bound(1s, [&reports](const QString &report) { reports << report; });
    QMessageBox box(QMessageBox::Information, "Unanswered", "Nobody answers this.");
    QElapsedTimer open;
    open.start();
    QVERIFY2(!ExecUntilBackstop(box), "the bound did not close the box");
    QVERIFY2(open.elapsed() >= 1000, "the bound closed the box before its time");
    QCOMPARE(reports, QStringList({"the QMessageBox titled \"Unanswered\" was still open after "
                                   "1 s, unanswered; the test closes it"}));
}

void ModalWindowBoundTest::boxAnsweredInTimeIsLeftAlone()
{
    QStringList reports;
    const ModalWindowBound bound(1s, [&reports](const QString &report) { reports << report; });
    QMessageBox box(QMessageBox::Information, "Answered", "Answered at once.");
    QTimer::singleShot(200, &box, [&box] { box.done(QMessageBox::Ok); });
    QVERIFY(!ExecUntilBackstop(box));
    QCOMPARE(box.result(), int(QMessageBox::Ok));
    // Polled past its bound, a bound that kept the first box's time would report the second.
    QMessageBox later(QMessageBox::Information, "Answered later", "Answered at once too.");
    QTimer::singleShot(900, &later, [&later] { later.done(QMessageBox::Ok); });
    QVERIFY(!ExecUntilBackstop(later));
    QCOMPARE(later.result(), int(QMessageBox::Ok));
    QCOMPARE(reports, QStringList());
}

void ModalWindowBoundTest::windowAboveTheUnansweredOneIsClosedFirst()
{
    QStringList reports;
    const ModalWindowBound bound(1s, [&reports](const QString &report) { reports << report; });
    QDialog below;
    below.setWindowTitle("Below");
    bool aboveClosedFirst = false;
    QTimer::singleShot(100, &below, [&below, &aboveClosedFirst] {
        QMessageBox above(QMessageBox::Information, "Above", "Opened over the dialog.", {}, &below);
        above.exec();
        aboveClosedFirst = below.isVisible();
    });
    QTest::ignoreMessage(QtWarningMsg, "the test closes the QMessageBox titled \"Above\", open "
                                       "above the unanswered one");
    QVERIFY2(!ExecUntilBackstop(below), "the bound did not close the dialog");
    QVERIFY(aboveClosedFirst);
    QCOMPARE(reports, QStringList({"the QDialog titled \"Below\" was still open after 1 s, "
                                   "unanswered; the test closes it"}));
}

void ModalWindowBoundTest::twoBoxesOpenAtOnceAreEachReported()
{
    QStringList reports;
    std::optional<ModalWindowBound> bound;
    QMessageBox lower(QMessageBox::Information, "Lower", "Nobody answers this.");
    bool upperClosedFirst = false;
    QTimer::singleShot(0, &lower, [&] {
        QMessageBox upper(QMessageBox::Information, "Upper", "Nobody answers this either.", {},
                          &lower);
        // Made only as the upper box opens, the bound sees that one first, and the lower one only
        // once it has closed the upper: the lower box is a second unanswered window of the same
        // bound, which a bound that reported only once would close unnamed.
        bound.emplace(1s, [&reports](const QString &report) { reports << report; });
        upper.exec();
        upperClosedFirst = lower.isVisible();
    });
    QVERIFY2(!ExecUntilBackstop(lower), "the bound did not close the lower box");
    QVERIFY(upperClosedFirst);
    const QStringList expected = {"the QMessageBox titled \"Upper\" was still open after 1 s, "
                                  "unanswered; the test closes it",
                                  "the QMessageBox titled \"Lower\" was still open after 1 s, "
                                  "unanswered; the test closes it"};
    QVERIFY2(reports == expected,
             qPrintable("of two unanswered boxes the bound did not report each; it reported: " +
                        reports.join(" / ")));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ModalWindowBoundTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "modal_window_bound_test.moc"
