// SPDX-License-Identifier: GPL-2.0-or-later
// A second floor for the start-up benchmark: the empty window with one line of text in the
// program's font, so that it pays what any window with text pays (fontconfig's configuration,
// the font files, FreeType and HarfBuzz) and nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Folder"));
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(11);
    window.setFont(font);
    window.resize(439, 316);
    window.show();
    return application.exec();
}
