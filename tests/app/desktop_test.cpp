// SPDX-License-Identifier: GPL-2.0-or-later
// The window under a desktop's platform theme, run once for each theme Qt loads on Debian (none,
// GTK, KDE; CMake names it in QT_QPA_PLATFORMTHEME): the mnemonics of every dialog, the About
// box at the desktops' fonts, the window's icon and the desktop entry it names, and a fresh home
// left as it was.
#include "Unit1.h"
#include "qt_file_dialog_names.h"
#include "quillpress_application.h"
#include "temp_dir.h"
#include "when_modal_opens.h"
#include "window_layout.h"
#include "window_test_support.h"
#include "x_property.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// The letter that a caption's "&" marks, lower case; none when it marks nothing.
QChar Mnemonic(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

// The captions of the window's shown buttons and labels, by the letter each marks, where two or
// more mark the same one.
QString SharedMnemonics(const QWidget &window)
{
    QMap<QChar, QStringList> captions;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (!control->isVisible())
            continue;
        QString caption;
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            caption = button->text();
        else if (auto *label = qobject_cast<QLabel *>(control))
            caption = label->text();
        if (const QChar letter = Mnemonic(caption); !letter.isNull())
            captions[letter] << caption;
    }
    QStringList shared;
    for (const QStringList &same : captions) {
        if (same.size() > 1)
            shared << same.join(QStringLiteral(" and "));
    }
    return shared.join(QStringLiteral("; "));
}

// The image of the given size in a _NET_WM_ICON; a null image when it holds none of that size.
QImage IconImage(const std::vector<unsigned long> &property, QSize size)
{
    for (std::size_t at = 0; at + 2 <= property.size();) {
        const int width = int(property[at]);
        const int height = int(property[at + 1]);
        const std::size_t pixels = std::size_t(width) * height;
        if (at + 2 + pixels > property.size())
            break;
        if (QSize(width, height) == size) {
            QImage image(size, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, uint(property[at + 2 + y * width + x]));
            }
            return image;
        }
        at += 2 + pixels;
    }
    return {};
}

// The largest difference of a colour or alpha channel between two images of the same size.
int LargestDifference(const QImage &one, const QImage &other)
{
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest,
                                   std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
    }
    return largest;
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void themeInForce();
    void mnemonicsUniqueInEveryDialog_data();
    void mnemonicsUniqueInEveryDialog();
    void altCChoosesTheFolder();
    void aboutLinesStandWhole_data();
    void aboutLinesStandWhole();
    void windowCarriesTheIcon();
    void windowNamesTheDesktopEntry();
    void dialogsMakeNothingInHome();
};

void DesktopTest::themeInForce()
{
    // Each theme names its own icon theme, which tells that it is the one in force rather than
    // Qt's fallback.
    QCOMPARE(QIcon::themeName(), qEnvironmentVariable("QUILLPRESS_THEME_ICONS"));
    // Debian 13's KDE platform theme is a plugin of plasma-integration; Debian 12 has it for Qt 5
    // only, and Qt 6 takes its own KDE theme there.
    const QString plugin = qEnvironmentVariable("QUILLPRESS_THEME_PLUGIN");
    if (plugin.isEmpty())
        return;
    const QString path =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/" + plugin;
    if (!QFile::exists(path))
        return;
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY2(maps.readAll().contains(path.toUtf8()), qPrintable(path + " is not loaded"));
}

void DesktopTest::mnemonicsUniqueInEveryDialog_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window :
         {"folder chooser", "save dialog", "About box", "message", "error box"})
        QTest::newRow(window) << window;
}

void DesktopTest::mnemonicsUniqueInEveryDialog()
{
    QFETCH(QString, window);
    TForm1 form;
    QString shared;
    bool seen = false;
    {
        const WhenModalOpens look([&](QWidget *dialog) {
            seen = true;
            shared = SharedMnemonics(*dialog);
            // The error box goes on only after OK; every other window is left with Escape.
            if (auto *box = qobject_cast<QMessageBox *>(dialog);
                box && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        if (window == "folder chooser")
            form.Button1->click();
        else if (window == "save dialog")
            form.Button2->click();
        else if (window == "About box")
            form.Button5->click();
        else if (window == "message")
            form.Button3->click();
        else
            static_cast<QuillpressApplication *>(qApp)->ReportError("Access denied");
    }
    QVERIFY2(seen, "no dialog opened");
    QVERIFY2(shared.isEmpty(), qPrintable("shared mnemonics: " + shared));
}

void DesktopTest::altCChoosesTheFolder()
{
    TempDir dir;
    MakeDir(dir / "tree");
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(dir / "tree");
    bool closed = false;
    {
        FileDialogWatch watch;
        const WhenModalOpens answer([&closed, &watch](QWidget *dialog) {
            QString failure;
            if (!watch.WaitUntilReady(*dialog, failure))
                QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
            auto *name = dialog->findChild<QLineEdit *>(kFileNameEdit);
            if (name == nullptr || name->text() != "tree")
                QTest::qFail("the chooser did not show its starting name", __FILE__, __LINE__);
            // A mnemonic works in the active window.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog, 2000))
                QTest::qFail("the folder chooser did not become active", __FILE__, __LINE__);
            QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
            closed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 1000);
            if (!closed)
                dialog->close();
        });
        form.Button1->click();
    }
    QVERIFY2(closed, "the folder chooser stayed open after Alt+C");
    QCOMPARE(form.Edit1->text(), QString::fromStdString(dir / "tree"));
    QCOMPARE(form.Label4->text(), QString("Folder size: 0.00 MB"));
}

void DesktopTest::aboutLinesStandWhole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // The theme's own font, and the default fonts of the desktops.
    QTest::newRow("the theme's font") << QString() << 0;
    QTest::newRow("GNOME, Cantarell 11") << "Cantarell" << 11;
    QTest::newRow("KDE Plasma, Noto Sans 10") << "Noto Sans" << 10;
    QTest::newRow("Xfce, DejaVu Sans 10") << "DejaVu Sans" << 10;
}

void DesktopTest::aboutLinesStandWhole()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    const QFont themeFont = QApplication::font();
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, points));
    TForm1 form;
    QString text;
    QString shownFamily;
    bool wrapped = true;
    {
        const WhenModalOpens look([&](QWidget *box) {
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                text = label->text();
                wrapped = label->wordWrap();
                shownFamily = QFontInfo(label->font()).family();
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        form.Button5->click();
    }
    QApplication::setFont(themeFont);
    if (!family.isEmpty())
        QCOMPARE(shownFamily, family);
    QCOMPARE(text, QString::fromStdString(AboutBoxText()));
    // The box breaks a text into more lines only when one is too wide for it.
    QVERIFY2(!wrapped, qPrintable("the About box wraps its text in " + shownFamily));
}

void DesktopTest::windowCarriesTheIcon()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage installed =
        QImage(QStringLiteral(QUILLPRESS_ICON)).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!installed.isNull(), QUILLPRESS_ICON);
    std::vector<unsigned long> property;
    const bool carried = QTest::qWaitFor(
        [&] {
            property = CardinalProperty(form.winId(), "_NET_WM_ICON");
            return !property.empty();
        },
        2000);
    QVERIFY2(carried, "the window has no _NET_WM_ICON");
    const QImage shown = IconImage(property, installed.size());
    QVERIFY2(!shown.isNull(), "the window's icon has no image of the installed icon's size");
    // Qt hands the icon on through premultiplied pixels, which rounds the colour of a pixel that
    // is not opaque by a step.
    const int difference = LargestDifference(shown, installed);
    QVERIFY2(difference <= 1, qPrintable(QString("pixels differ by %1").arg(difference)));
}

// The desktop matches a window to its launcher by the name of the installed desktop entry, its
// file name without ".desktop", which the application names and Qt hands on to the window.
void DesktopTest::windowNamesTheDesktopEntry()
{
    const QFileInfo entry(QStringLiteral(QUILLPRESS_DESKTOP_ENTRY));
    QVERIFY2(entry.exists(), "no desktop entry " QUILLPRESS_DESKTOP_ENTRY);
    const QString name = entry.completeBaseName();
    QVERIFY2(QGuiApplication::desktopFileName() == name,
             qPrintable(QString("the application names the desktop entry \"%1\", not the "
                                "installed one, %2")
                            .arg(QGuiApplication::desktopFileName(), entry.fileName())));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // From Qt 6.8 on, the window carries the name for the window manager.
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::string carried;
    const bool named = QTest::qWaitFor(
        [&] {
            carried = TextProperty(form.winId(), "_KDE_NET_WM_DESKTOP_FILE");
            return !carried.empty();
        },
        2000);
    QVERIFY2(named, "the window has no _KDE_NET_WM_DESKTOP_FILE");
    QVERIFY2(carried == name.toStdString(),
             qPrintable(QString("the window's _KDE_NET_WM_DESKTOP_FILE names \"%1\", not the "
                                "installed desktop entry, %2")
                            .arg(QString::fromStdString(carried), entry.fileName())));
#endif
}

// The themes bring GTK or KDE's file widgets into the process, which keep their state in the
// user's home; the program's dialogs, Qt's own widgets, need none of it. With GTK's theme, Qt
// would make GTK's file chooser beside its own dialog, which makes ~/.config/gtk-3.0 and
// ~/.local/share.
void DesktopTest::dialogsMakeNothingInHome()
{
    TForm1 form;
    for (QPushButton *button : {form.Button1, form.Button2}) {
        bool seen = false;
        {
            const WhenModalOpens leave([&seen](QWidget *dialog) {
                seen = true;
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            button->click();
        }
        QVERIFY2(seen, qPrintable("no dialog opened from " + button->objectName()));
    }
    for (const char *folder : {"HOME", "XDG_CONFIG_HOME"}) {
        QStringList made;
        for (const std::string &path : PathsBelow(qgetenv(folder).toStdString()))
            made << QString::fromStdString(path);
        if (!made.isEmpty())
            QFAIL(qPrintable(QString("made in %1: %2").arg(folder, made.join(", "))));
    }
}

int main(int argc, char **argv)
{
    // A fresh home of the test's own, as a new user's, where the data and state folders are (the
    // configuration's is a fresh folder of RunWindowTest's). Caches are left out: fontconfig
    // writes its own where the system's are older than its fonts, as in a build daemon's system
    // unpacked from a tarball.
    const TempDir home;
    const TempDir cache;
    qputenv("HOME", QByteArray::fromStdString(home.Path()));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.Path()));
    for (const char *name : {"XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    return RunWindowTest<DesktopTest>(argc, argv);
}

#include "desktop_test.moc"
