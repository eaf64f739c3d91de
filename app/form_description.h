// SPDX-License-Identifier: GPL-2.0-or-later
// A reader of window descriptions in Qt Designer's format that builds them into an existing
// window, with only the kinds of control and of value the program's windows use.
#pragma once

class QIODevice;
class QWidget;

// Builds the description read from `description` into `form`: the top-level widget, whose class
// must be the form's own, names the form and sets its properties; each nested widget is made as a
// child of the widget around it, in the order given; then the tab order and the connections. A
// property is set by its name through the Qt property system, a stdset="0" one as a dynamic
// property. Throws std::runtime_error, naming the place, on anything it does not know: an unknown
// element, class, property or value, a name that matches no control, a signal or slot that
// cannot be connected, or XML that is not well-formed.
void BuildFromDescription(QWidget &form, QIODevice &description);
