// SPDX-License-Identifier: GPL-2.0-or-later
// The reader of window descriptions: a description it does not fully know is refused with a
// message that names what it does not know, rather than built in part. And building the window
// loads no Qt Designer plugin: the one Debian's designer-qt6 installs would bring Qt Quick, QML
// and the network libraries into the process.
#include "Unit1.h"
#include "form_description.h"
#include "quillpress_application.h"

#include <QBuffer>
#include <QPushButton>
#include <QTest>

#include <link.h>

#include <stdexcept>

namespace {

// Feeds small XML descriptions to BuildFromDescription and checks either the controls that result
// or the message of the exception. Description wraps a fragment in a complete form, Build passes
// the text on through a buffer, and Failure turns a std::runtime_error into text that the table of
// refusals can compare. LoadedObjects serves the last test alone, which builds the real TForm1 and
// then looks through the libraries loaded into the process.
QStringList LoadedObjects()
{
    QStringList paths;
    // The callback is a C function pointer, so the lambda captures nothing and receives the list
    // through the void pointer.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *list) {
            static_cast<QStringList *>(list)->append(QString::fromLocal8Bit(info->dlpi_name));
            // Zero continues with the next object; any other value would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

// A description of a plain QWidget form named "Form" with one button "Button", the given
// properties on the button, and the given elements after the form.
QByteArray Description(const QByteArray &buttonProperties, const QByteArray &afterForm = {})
{
    // buttonProperties stands inside the button's element, so a fragment may also close that
    // element and open another, for which the text after it then supplies the closing tag.
    return "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">\n <class>QWidget</class>\n"
           " <widget class=\"QWidget\" name=\"Form\">\n"
           "  <widget class=\"QPushButton\" name=\"Button\">\n" +
           buttonProperties + "  </widget>\n </widget>\n" + afterForm + "</ui>\n";
}

void Build(QWidget &form, const QByteArray &text)
{
    QBuffer description;
    // The data is set before opening, because QBuffer ignores setData while it is open.
    description.setData(text);
    description.open(QIODevice::ReadOnly);
    BuildFromDescription(form, description);
}

// The message with which building the description fails, or "" when it is built.
QString Failure(const QByteArray &text)
{
    // A new form for each call, so whatever was built before a refusal goes with it.
    QWidget form;
    try {
        Build(form, text);
    } catch (const std::runtime_error &error) {
        // Other types of exception are not caught here and make the test fail.
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class FormDescriptionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsWhatItKnows();
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void loadsNoDesignerPlugin();
};

void FormDescriptionTest::buildsWhatItKnows()
{
    QWidget form;
    Build(
        form,
        Description(
            "   <property name=\"text\"><string>Go</string></property>\n"
            "   <property name=\"font\"><font><family>DejaVu Sans</family><pixelsize>9</pixelsize>"
            "</font></property>\n"
            "   <property name=\"Setting\" stdset=\"0\"><number>7</number></property>\n",
            " <connections><connection><sender>Button</sender><signal>clicked( bool )</signal>"
            "<receiver>Form</receiver><slot>close()</slot></connection></connections>\n"));
    auto *button = form.findChild<QPushButton *>("Button");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QString("Go"));
    QCOMPARE(button->font().pixelSize(), 9);
    QCOMPARE(button->font().families(), QStringList("DejaVu Sans"));
    // QPushButton declares no property "Setting". With stdset="0" it is accepted and kept as a
    // dynamic property, whereas the undeclared "txt" without that mark is refused in the table
    // below.
    QCOMPARE(button->property("Setting"), QVariant(7));
    // The form is shown first, since its disappearance is the proof that the click reached
    // close(). The signal is written "clicked( bool )", so the blanks in it must not prevent the
    // connection.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    button->click();
    QTRY_VERIFY(!form.isVisible());
}

void FormDescriptionTest::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QByteArray>("description");
    // The end of the expected message. The beginning, with its line number, is the same kind of
    // text for every row.
    QTest::addColumn<QString>("named");
    // The common start of a connection, up to the open signal element; the row continues with the
    // name of the signal.
    const QByteArray clicked = " <connections><connection><sender>Button</sender><signal>";
    QTest::newRow("unknown class")
        << Description({}).replace("QPushButton", "QToolButton") << "unknown class QToolButton";
    QTest::newRow("unknown property")
        << Description("<property name=\"txt\"><string>Go</string></property>")
        << "Button has no property txt";
    QTest::newRow("unknown kind of value")
        << Description("<property name=\"text\"><cstring>Go</cstring></property>")
        << "unknown kind of value <cstring>";
    // geometry is a rectangle and the value a point: both are known, but one does not convert to
    // the other.
    QTest::newRow("value the property cannot take")
        << Description("<property name=\"geometry\"><point><x>1</x><y>2</y></point></property>")
        << "the property geometry cannot take this value";
    QTest::newRow("a font in points")
        << Description("<property name=\"font\"><font><pointsize>9</pointsize></font></property>")
        << "unexpected <pointsize> in a font";
    QTest::newRow("a rectangle without its height")
        << Description("<property name=\"geometry\"><rect><x>1</x><y>2</y><width>3</width>"
                       "</rect></property>")
        << "<height> is missing";
    QTest::newRow("not a number")
        << Description("<property name=\"maximumWidth\"><number>wide</number></property>")
        << "not a whole number";
    // "Button" exists and passes, so the message has to name the second entry.
    QTest::newRow("unknown tab stop")
        << Description({}, " <tabstops><tabstop>Button</tabstop><tabstop>Edit</tabstop>"
                           "</tabstops>\n")
        << "no control is named Edit";
    QTest::newRow("unknown slot")
        << Description({}, clicked + "clicked()</signal><receiver>Form</receiver>"
                                     "<slot>Button9Click()</slot></connection></connections>\n")
        << "Button clicked() cannot be connected to Form Button9Click()";
    QTest::newRow("unknown signal")
        << Description({}, clicked + "pushed()</signal><receiver>Form</receiver>"
                                     "<slot>close()</slot></connection></connections>\n")
        << "Button pushed() cannot be connected to Form close()";
    // Signal and slot both exist and their arguments agree, yet the connection is refused because
    // the slot takes an argument. Above, clicked( bool ) is accepted with close(), which takes
    // none.
    QTest::newRow("a handler that takes arguments")
        << Description({}, " <connections><connection><sender>Form</sender><signal>"
                           "windowTitleChanged(QString)</signal><receiver>Form</receiver>"
                           "<slot>setWindowTitle(QString)</slot></connection></connections>\n")
        << "Form windowTitleChanged(QString) cannot be connected to Form setWindowTitle(QString)";
    QTest::newRow("unknown element") << Description({}, " <layoutdefault spacing=\"6\"/>\n")
                                     << "unknown element <layoutdefault>";
    QTest::newRow("another form class")
        << Description({}).replace("<class>QWidget", "<class>TForm1")
        << "it describes another class than QWidget";
    // Closes the button and opens a label with the same name beside it.
    QTest::newRow("two controls of one name")
        << Description("  </widget>\n  <widget class=\"QLabel\" name=\"Button\">\n")
        << "a control needs a name of its own: \"Button\"";
    QTest::newRow("not well-formed") << Description("<property name=\"text\"><string>Go</b>")
                                     << "Opening and ending tag mismatch.";
}

void FormDescriptionTest::refusesWhatItDoesNotKnow()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, named);
    const QString failure = Failure(description);
    // The number after "line " is left open, so rows can change their layout. A description that
    // was built gives an empty text, which fails here as well.
    QVERIFY2(failure.startsWith("The window's description, line ") && failure.endsWith(named),
             qPrintable(failure));
}

void FormDescriptionTest::loadsNoDesignerPlugin()
{
    // The window is built before the libraries are listed, as a plugin loaded on the way would
    // appear only afterwards.
    const TForm1 form;
    // Plugins are recognised by a folder named "designer" in their path; any that are found are
    // printed by the check.
    const QStringList designerPlugins = LoadedObjects().filter(QStringLiteral("/designer/"));
    QVERIFY2(designerPlugins.isEmpty(), qPrintable(designerPlugins.join(QLatin1Char(' '))));
}

int main(int argc, char **argv)
{
    // Must exist before the tests run, because Qt allows no widget without an application object.
    QuillpressApplication application(argc, argv);
    FormDescriptionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form_description_test.moc"
