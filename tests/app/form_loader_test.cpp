// SPDX-License-Identifier: GPL-2.0-or-later
// Building the window loads no Qt Designer plugin: the one Debian's designer-qt6 installs would
// bring Qt Quick, QML and the network libraries into the process. The library paths, through
// which the platform later finds its other plugins, stay as they were.
#include "Unit1.h"
#include "quillpress_application.h"

#include <QCoreApplication>
#include <QTest>

#include <link.h>

namespace {

QStringList LoadedObjects()
{
    QStringList paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *list) {
            static_cast<QStringList *>(list)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &paths);
    return paths;
}

} // namespace

class FormLoaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsNoDesignerPlugin();
};

void FormLoaderTest::loadsNoDesignerPlugin()
{
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    const TForm1 form;
    const QStringList designerPlugins = LoadedObjects().filter(QStringLiteral("/designer/"));
    QVERIFY2(designerPlugins.isEmpty(), qPrintable(designerPlugins.join(QLatin1Char(' '))));
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
}

int main(int argc, char **argv)
{
    QuillpressApplication application(argc, argv);
    FormLoaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form_loader_test.moc"
