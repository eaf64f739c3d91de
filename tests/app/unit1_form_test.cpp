// SPDX-License-Identifier: GPL-2.0-or-later
// The main window built from its description (app/Unit1.ui): its controls and their places,
// captions and fonts, its tab order, and the handlers bound by name. Driven in-process on a real
// X server.
#include "Unit1.h"
#include "image_arguments.h"
#include "window_layout.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

// Builds the form afresh in each test and checks what it shows and how it reacts before any build
// is started. The control checks are table-driven: controls_data turns WindowLayout() into rows,
// and controls runs once for each row, finding the control by its object name. The tests of size,
// focus and fonts show the window and wait until it is exposed, since its real geometry is known
// only then. The last test undoes each named connection, which succeeds only if the connection was
// made. main passes the class to RunWindowTest.
class Unit1FormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controls_data();
    void controls();
    void windowPlaceAndSize();
    void resizingMovesNoControl();
    void tabOrder();
    void onlyCharsetHasAHint();
    void optionItems();
    void fonts();
    void noDefaultButton();
    void handlersBoundByName();
};

// The column names and types must match the QFETCH calls in controls. Qt Test looks them up by
// text at run time, so a rename on one side still compiles and fails only when the test runs.
void Unit1FormTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    for (const ControlLayout &control : WindowLayout()) {
        const Rectangle &place = control.Place;
        // The row is named after the control, so a failure names the control it is about.
        QTest::newRow(control.Name)
            << control.Name << control.Kind << control.Caption << control.Parent
            << QRect(place.X, place.Y, place.Width, place.Height);
    }
}

void Unit1FormTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    TForm1 form;
    // As when shown: the style has polished every control.
    form.ensurePolished();
    // The search goes through all levels, so the check boxes inside the group are found as well as
    // the form's direct children.
    QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control != nullptr);
    QVERIFY(control->parentWidget() != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->window(), &form);
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QCOMPARE(control->geometry(), geometry);
    // QAbstractButton covers both push buttons and check boxes. A new kind of control in the table
    // needs a branch of its own here, since the last branch fails the row.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        QCOMPARE(group->title(), text);
    else
        QFAIL("a control of a kind the table does not know");

    // The caption as shown, in the control's own font, fits the room the control gives it: a
    // button's or check box's contents as its style lays them out, the group's width above its
    // first item, a label's or field's contents.
    QRect room = control->contentsRect();
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        // initFrom copies the widget's size, state and font metrics but not its caption, so the
        // text is set by hand before the style is asked for the contents' place.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            kind == "QCheckBox" ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
        room = button->style()->subElementRect(contents, &option, button);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        // The room is as high as the gap above the topmost child: with the first item at y = 15, a
        // caption up to 15 pixels high fits.
        room = QRect(0, 0, group->width(), group->childrenRect().top());
    }
    const QFontMetrics metrics(control->font());
    // The mark of a shortcut letter is not drawn, so "&Close" is measured as "Close".
    const QSize caption(metrics.horizontalAdvance(QString(text).remove('&')), metrics.height());
    QVERIFY2(caption.width() <= room.width() && caption.height() <= room.height(),
             qPrintable(QString("the caption needs %1x%2 pixels, the room is %3x%4")
                            .arg(caption.width())
                            .arg(caption.height())
                            .arg(room.width())
                            .arg(room.height())));
}

void Unit1FormTest::windowPlaceAndSize()
{
    TForm1 form;
    // Building a form must leave the global Form1 pointing at it.
    QCOMPARE(Form1, &form);
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("Quillpress"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.geometry(),
             QRect(kWindowPlace.X, kWindowPlace.Y, kWindowPlace.Width, kWindowPlace.Height));
}

void Unit1FormTest::resizingMovesNoControl()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.Button4->geometry();
    form.resize(800, 600);
    // The new size may come back from the X server later, so the comparison is retried until it
    // holds or times out. Only then is the button's place worth comparing.
    QTRY_COMPARE(form.size(), QSize(800, 600));
    QCOMPARE(form.Button4->geometry(), before);
    form.resize(200, 100);
    QTRY_COMPARE(form.size(), QSize(200, 100));
    QCOMPARE(form.Button4->geometry(), before);
}

void Unit1FormTest::tabOrder()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList expected = {"Edit1",   "Button1", "Edit2",   "Button2", "Edit3",
                                  "charset", "option0", "option1", "option2", "Button3",
                                  "Button4", "Button5", "Button6"};
    form.Edit1->setFocus();
    // The list starts with the focused field and grows by one name for each Tab: 13 expected names
    // take 12 key presses. Where Tab leads from Button6 is not checked.
    QStringList order{form.focusWidget()->objectName()};
    while (order.size() < expected.size()) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        order << form.focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
}

void Unit1FormTest::onlyCharsetHasAHint()
{
    TForm1 form;
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control == form.charset)
            QCOMPARE(control->toolTip(), QString("You can change it in the file charset"));
        else
            QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }
}

void Unit1FormTest::optionItems()
{
    // Their texts and places are rows of the controls table.
    TForm1 form;
    const auto items = form.option->findChildren<QCheckBox *>();
    QCOMPARE(items.size(), qsizetype(kOptionItems.size()));
    // The check boxes must come in the order of kOptionItems, because OptionChecked takes the same
    // index. At the start only item 0 is ticked.
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->objectName(), QString(kOptionItems[i].Name));
        QVERIFY(items[i]->isEnabled());
        QCOMPARE(form.OptionChecked(i), i == 0);
    }
}

void Unit1FormTest::fonts()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control != form.Button6 && control->parentWidget() == &form) {
            QCOMPARE(control->font().pixelSize(), 11);
            // QFontInfo tells the family really used, not the one asked for, so this also fails
            // where the font is not installed.
            QCOMPARE(QFontInfo(control->font()).family(), QString("DejaVu Sans Condensed"));
        }
    }
    // pixelSize() is -1 for a font sized in points, and -1 would pass the "smaller than Button3"
    // check below; this line rules that out.
    QVERIFY(form.Button6->font().pixelSize() > 0);
    QVERIFY(form.Button6->font().pixelSize() < form.Button3->font().pixelSize());
}

void Unit1FormTest::noDefaultButton()
{
    StandInTerminal terminal;
    TForm1 form;
    // Both fields are filled so that a build button set off by Return would have a folder and an
    // output to work with, and Ran() would show it.
    form.Edit1->setText("/tmp");
    form.Edit2->setText("/tmp/out.iso");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QPushButton *button : form.findChildren<QPushButton *>())
        QVERIFY(!button->isDefault() && !button->autoDefault());
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QVERIFY(!terminal.Ran());
}

void Unit1FormTest::handlersBoundByName()
{
    // The description's connections bind by name: each handler runs through a binding named
    // after it, so a binding missing from the description would leave a button that silently
    // does nothing. Each must be there, connected to its control's signal, to be undone.
    TForm1 form;
    // Gives true only if an object with the handler's name, brackets included, exists and its
    // Run() slot was connected to the signal. disconnect returns false when there was nothing to
    // undo.
    const auto unbind = [&form](QObject *control, const char *signal, const char *handler) {
        QObject *binding = form.findChild<QObject *>(QLatin1String(handler));
        return binding != nullptr && QObject::disconnect(control, signal, binding, SLOT(Run()));
    };
    QVERIFY(unbind(&form, SIGNAL(OnCreate()), "Form1Create()"));
    const QList<QPushButton *> buttons = {form.Button1, form.Button2, form.Button3,
                                          form.Button4, form.Button5, form.Button6};
    for (int i = 0; i < buttons.size(); ++i) {
        // Index 0 gives "Button1Click()", so the list above must stay in the order of the buttons'
        // numbers.
        const QByteArray handler = "Button" + QByteArray::number(i + 1) + "Click()";
        QVERIFY2(unbind(buttons[i], SIGNAL(clicked()), handler.constData()), handler.constData());
    }
}

int main(int argc, char **argv)
{
    return RunWindowTest<Unit1FormTest>(argc, argv);
}

#include "unit1_form_test.moc"
