// SPDX-License-Identifier: GPL-2.0-or-later
// The program's modal message boxes, centred on the screen and titled with the application title.
#pragma once

#include <QMessageBox>
#include <QString>

// Shows text with an information icon and one OK button; lines break at CR LF pairs.
void ShowMessageBox(const QString &text);

// Shows text with an error icon and OK and Cancel; lines break at every CR (CR LF counts once).
// Returns the button the user chose (Cancel also when the box was closed otherwise).
QMessageBox::StandardButton ShowErrorBox(const QString &text);
