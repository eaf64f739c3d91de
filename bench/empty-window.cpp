// SPDX-License-Identifier: GPL-2.0-or-later
// The floor for the start-up benchmark: an empty Qt window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(439, 316);
    window.show();
    return application.exec();
}
