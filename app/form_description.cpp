// SPDX-License-Identifier: GPL-2.0-or-later
#include "form_description.h"

#include "escaped_errors.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPushButton>
#include <QRect>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// A control of one of the kinds the description may name, or null for any other kind.
QWidget *MakeControl(QStringView kind, QWidget *parent)
{
    // The comparison is exact, so a subclass or a differently cased name gives null, which
    // ReadWidget turns into an error. The control belongs to the parent from the start, so a later
    // failure does not leak it.
    if (kind == u"QLabel")
        return new QLabel(parent);
    if (kind == u"QLineEdit")
        return new QLineEdit(parent);
    if (kind == u"QPushButton")
        return new QPushButton(parent);
    if (kind == u"QGroupBox")
        return new QGroupBox(parent);
    if (kind == u"QCheckBox")
        return new QCheckBox(parent);
    return nullptr;
}

// Runs one handler of its receiver, the object that owns it, when the signal it is connected to
// comes. The handler is called through the receiver's own meta-call, the program's code, inside
// CatchEscapedErrors, so an error that escapes the handler stops here and never unwinds into the
// signal's delivery, which is Qt's. Named after the handler's signature.
class HandlerBinding : public QObject
{
    Q_OBJECT
public:
    // The receiver is the binding's parent, so the binding is deleted with it and the reference
    // held here does not need an owner of its own. The handler must already be known to be valid,
    // since only its index is kept.
    HandlerBinding(QObject &receiver, const QMetaMethod &handler)
        : QObject(&receiver), m_receiver(receiver), m_index(handler.methodIndex())
    {
        setObjectName(QString::fromLatin1(handler.methodSignature()));
    }

public Q_SLOTS:
    void Run()
    {
        CatchEscapedErrors([this] {
            // The first entry of a meta-call's argument array is the place for the return value,
            // and null discards it. No arguments follow, which is why ReadConnections accepts only
            // handlers without parameters.
            void *noArguments[] = {nullptr};
            // The index counts the methods of the base classes too, which is the form qt_metacall
            // expects. The call is virtual, so it reaches handlers declared in the receiver's most
            // derived class.
            m_receiver.qt_metacall(QMetaObject::InvokeMetaMethod, m_index, noArguments);
        });
    }

private:
    QObject &m_receiver;
    const int m_index;
};

// Builds the form in one forward pass over the XML. All methods share the position of one stream
// reader: each starts on the start tag of its element and returns once that element is consumed,
// so the caller's loop goes on with the next sibling. Widgets are created and given properties as
// they are met, while tab stops and connections look controls up by name, so they must follow the
// widget in the description. A failure throws at once and leaves what was built so far in the
// form.
class DescriptionReader
{
public:
    DescriptionReader(QWidget &form, QIODevice &description) : m_form(form), m_xml(&description) {}

    void Read()
    {
        // The first step goes from the start of the document to its root element; every later one
        // goes to a child of the current element.
        if (!NextChild() || m_xml.name() != u"ui")
            Fail(QStringLiteral("the description is not a <ui> element"));
        // Once the top-level widget is built, a second one falls through to the unknown element
        // error, so the form is set up only once.
        bool built = false;
        while (NextChild()) {
            const QString element = m_xml.name().toString();
            if (element == u"class") {
                if (Text() != QLatin1String(m_form.metaObject()->className()))
                    Fail(QStringLiteral("it describes another class than ") +
                         QLatin1String(m_form.metaObject()->className()));
            } else if (element == u"widget" && !built) {
                ReadWidget(nullptr);
                built = true;
            } else if (element == u"customwidgets") {
                // Declares the form's own class, its signals and slots, to Qt Designer; the
                // program provides that class.
                m_xml.skipCurrentElement();
            } else if (element == u"resources") {
                // An empty resources element is accepted, and this call also consumes its end tag.
                if (NextChild())
                    Fail(QStringLiteral("resources are not supported"));
            } else if (element == u"tabstops") {
                ReadTabStops();
            } else if (element == u"connections") {
                ReadConnections();
            } else {
                Fail(QStringLiteral("unknown element <%1>").arg(element));
            }
        }
        if (!built)
            Fail(QStringLiteral("no widget is described"));
    }

private:
    // Never returning is what lets Value end in a call to it. The line is where the reader stands
    // now, which may be past the start of the faulty element when its text has been read. The
    // message is inserted last, so a percent sign within it is not taken for a placeholder.
    [[noreturn]] void Fail(const QString &what) const
    {
        throw std::runtime_error(QStringLiteral("The window's description, line %1: %2")
                                     .arg(m_xml.lineNumber())
                                     .arg(what)
                                     .toStdString());
    }

    // Moves to the next child element of the current one; false at the current one's end.
    bool NextChild()
    {
        // The reader returns false both at the end of the element and on an error. Without the
        // check below, broken XML would pass for a finished element and the form would be left
        // incomplete without notice.
        const bool found = m_xml.readNextStartElement();
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        return found;
    }

    QString Text()
    {
        // Consumes the element up to its end tag, so it can be called only once for each element.
        // A nested element is an error here.
        const QString text = m_xml.readElementText();
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        return text;
    }

    int Number()
    {
        bool ok = false;
        // Reads a decimal int: "-4" is accepted, while an empty text, "12.5" or a number too large
        // for an int is refused.
        const int number = Text().toInt(&ok);
        if (!ok)
            Fail(QStringLiteral("not a whole number"));
        return number;
    }

    // The whole-number fields of a <rect>, <point> or <font>, each of the known names at most once.
    std::map<QString, int> Fields(std::initializer_list<QStringView> known)
    {
        std::map<QString, int> fields;
        while (NextChild()) {
            const QString name = m_xml.name().toString();
            // Only unknown and repeated names are refused here; a missing one shows when Field
            // asks for it.
            if (std::find(known.begin(), known.end(), name) == known.end() || fields.count(name))
                Fail(QStringLiteral("unexpected <%1>").arg(name));
            fields[name] = Number();
        }
        return fields;
    }

    int Field(const std::map<QString, int> &fields, const char *name)
    {
        const auto field = fields.find(QLatin1String(name));
        if (field == fields.end())
            Fail(QStringLiteral("<%1> is missing").arg(QLatin1String(name)));
        return field->second;
    }

    // A font: an optional <family> and an optional <pixelsize>, a fixed size in pixels.
    QFont Font()
    {
        // Starts as the application's default font, so whatever the description leaves out keeps
        // the default.
        QFont font;
        while (NextChild()) {
            if (m_xml.name() == u"family")
                font.setFamilies({Text()});
            else if (m_xml.name() == u"pixelsize")
                font.setPixelSize(Number());
            else
                Fail(QStringLiteral("unexpected <%1> in a font").arg(m_xml.name()));
        }
        return font;
    }

    QVariant Value()
    {
        // The element's name decides the type held by the variant, which the property system then
        // has to fit to the property.
        const QString kind = m_xml.name().toString();
        if (kind == u"string")
            return Text();
        if (kind == u"number")
            return Number();
        if (kind == u"bool") {
            const QString text = Text();
            if (text != u"true" && text != u"false")
                Fail(QStringLiteral("not true or false: ") + text);
            return text == u"true";
        }
        if (kind == u"rect") {
            const auto fields = Fields({u"x", u"y", u"width", u"height"});
            return QRect(Field(fields, "x"), Field(fields, "y"), Field(fields, "width"),
                         Field(fields, "height"));
        }
        if (kind == u"point") {
            const auto fields = Fields({u"x", u"y"});
            return QPoint(Field(fields, "x"), Field(fields, "y"));
        }
        if (kind == u"font")
            return Font();
        Fail(QStringLiteral("unknown kind of value <%1>").arg(kind));
    }

    void ReadProperty(QObject &target)
    {
        // The attributes belong to the property's start tag, so they are taken before the reader
        // moves on to the value.
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        const QStringView stdset = attributes.value(QLatin1String("stdset"));
        // A missing stdset gives an empty text and counts as "1", a declared property.
        if (stdset != u"" && stdset != u"0" && stdset != u"1")
            Fail(QStringLiteral("stdset is neither 0 nor 1"));
        if (!NextChild())
            Fail(QStringLiteral("the property %1 has no value").arg(name));
        const QVariant value = Value();
        // Besides refusing a second value, this step consumes the property's end tag, so that
        // ReadWidget goes on with the next sibling.
        if (NextChild())
            Fail(QStringLiteral("the property %1 has more than one value").arg(name));

        const QByteArray key = name.toUtf8();
        const int index = target.metaObject()->indexOfProperty(key.constData());
        if (stdset == u"0") {
            if (index >= 0)
                Fail(QStringLiteral("%1 is a declared property, not a dynamic one").arg(name));
            // The result is not checked, because setProperty returns false for a dynamic property
            // even when it has set it.
            target.setProperty(key.constData(), value);
        } else if (index < 0) {
            Fail(QStringLiteral("%1 has no property %2").arg(target.objectName(), name));
        } else if (!target.metaObject()->property(index).write(&target, value)) {
            // The write converts the value where Qt can, and fails for a type that does not
            // convert or a read-only property.
            Fail(QStringLiteral("the property %1 cannot take this value").arg(name));
        }
    }

    // A <widget>: the form itself at the top, otherwise a new child of parent.
    void ReadWidget(QWidget *parent)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringView kind = attributes.value(QLatin1String("class"));
        const QString name = attributes.value(QLatin1String("name")).toString();
        QWidget *widget = &m_form;
        if (parent == nullptr) {
            if (kind != QLatin1String(m_form.metaObject()->className()))
                Fail(QStringLiteral("the top-level widget is not a ") +
                     QLatin1String(m_form.metaObject()->className()));
        } else {
            // Names are compared with the whole tree below the form, not just the siblings,
            // because Named later searches that tree and takes the first match. The check comes
            // before the control is made and named, or it would find the control itself.
            if (name.isEmpty() || name == m_form.objectName() ||
                m_form.findChild<QObject *>(name) != nullptr)
                Fail(QStringLiteral("a control needs a name of its own: \"%1\"").arg(name));
            widget = MakeControl(kind, parent);
            if (widget == nullptr)
                Fail(QStringLiteral("unknown class %1").arg(kind));
        }
        widget->setObjectName(name);
        // Properties and nested widgets are handled in document order, so a later sibling is
        // created later and lies above an earlier one where they overlap.
        while (NextChild()) {
            if (m_xml.name() == u"property")
                ReadProperty(*widget);
            else if (m_xml.name() == u"widget")
                ReadWidget(widget);
            else
                Fail(QStringLiteral("unexpected <%1> in a widget").arg(m_xml.name()));
        }
    }

    QObject &Named(const QString &name)
    {
        // findChild searches the descendants only, so the form has to be compared separately to be
        // a sender or receiver.
        if (name == m_form.objectName())
            return m_form;
        auto *object = m_form.findChild<QObject *>(name);
        if (object == nullptr)
            Fail(QStringLiteral("no control is named %1").arg(name));
        return *object;
    }

    void ReadTabStops()
    {
        QWidget *previous = nullptr;
        while (NextChild()) {
            if (m_xml.name() != u"tabstop")
                Fail(QStringLiteral("unexpected <%1> in the tab stops").arg(m_xml.name()));
            auto *control = qobject_cast<QWidget *>(&Named(Text()));
            // The order is chained pair by pair: stops A, B, C give the calls (A, B) and (B, C).
            // The first stop only becomes the start of the chain.
            if (previous != nullptr)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }

    // A connection between the named signal of its sender and the named handler of its receiver,
    // a slot or a signal without arguments, as Qt's SIGNAL and SLOT macros name them; the handler
    // runs through a HandlerBinding, and is given none of the signal's arguments.
    void ReadConnections()
    {
        while (NextChild()) {
            if (m_xml.name() != u"connection")
                Fail(QStringLiteral("unexpected <%1> in the connections").arg(m_xml.name()));
            std::map<QString, QString> parts;
            while (NextChild()) {
                const QString part = m_xml.name().toString();
                if ((part != u"sender" && part != u"signal" && part != u"receiver" &&
                     part != u"slot") ||
                    parts.count(part))
                    Fail(QStringLiteral("unexpected <%1> in a connection").arg(part));
                parts[part] = Text();
            }
            // Only four names are let in, each once, so a size of four means that none is missing.
            if (parts.size() != 4)
                Fail(QStringLiteral("a connection needs a sender, signal, receiver and slot"));
            QObject &sender = Named(parts["sender"]);
            QObject &receiver = Named(parts["receiver"]);
            // The leading '2' is the mark that the SIGNAL macro puts before a signature.
            // Normalizing removes extra spaces, so "clicked( bool )" matches "clicked(bool)".
            const QByteArray signal =
                '2' + QMetaObject::normalizedSignature(parts["signal"].toUtf8().constData());
            const QByteArray method =
                QMetaObject::normalizedSignature(parts["slot"].toUtf8().constData());
            // An unknown signature gives the index -1, for which method returns an invalid
            // QMetaMethod, caught by the test below.
            const QMetaMethod handler =
                receiver.metaObject()->method(receiver.metaObject()->indexOfMethod(method));
            // The tests run in this order so that a binding is made only for a usable handler. Run
            // takes no parameters, so it fits a signal with any: clicked(bool) simply drops its
            // argument. An unknown signal makes connect return a connection that counts as false.
            if (!handler.isValid() || handler.parameterCount() != 0 ||
                !QObject::connect(&sender, signal.constData(),
                                  new HandlerBinding(receiver, handler), SLOT(Run())))
                Fail(QStringLiteral("%1 %2 cannot be connected to %3 %4")
                         .arg(parts["sender"], parts["signal"], parts["receiver"], parts["slot"]));
        }
    }

    QWidget &m_form;
    QXmlStreamReader m_xml;
};

} // namespace

// The reader lives only for this call, while the controls and bindings stay, owned by the form's
// object tree. An exception passes to the caller with the form partly built; building the same
// controls into it again would then fail on their names.
void BuildFromDescription(QWidget &form, QIODevice &description)
{
    DescriptionReader(form, description).Read();
}

#include "form_description.moc"
