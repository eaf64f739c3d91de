// SPDX-License-Identifier: GPL-2.0-or-later
// The names that are not valid UTF-8 in the real dialogs (app/dialog_listing,
// app/undecodable_names_model, app/left_out_names): their rows after Qt's own, in order after a
// sort, a folder change and in a second dialog; their columns; what a click, a double click and
// Return on them do; the save dialog's filter and folder steps; and a working directory whose name
// is not UTF-8. Driven in-process on a real X server.
#include "Unit1.h"
#include "environment.h"
#include "qt_file_dialog_names.h"
#include "temp_dir.h"
#include "window_test_support.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QProxyStyle>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <dirent.h>
#include <unistd.h>

namespace {

// How the dialogs list these names and the fields hold them: each byte that is not UTF-8 as the
// lone surrogate U+DC00 + byte.
const QString kMuellerShown = QString("M") + QChar(0xDCFC) + "ller";
const QString kGaesteShown = QString("g") + QChar(0xDCE4) + "ste";
const QString kDepotShown = QString("D") + QChar(0xDCE9) + "p" + QChar(0xDCF4) + "t";

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// The first name the system lists in the folder, "." and ".." aside.
std::string FirstListed(const std::string &folder)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    while (const dirent *entry = dir ? ::readdir(dir.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            return name;
    }
    return {};
}

// A folder whose first name in the system's listing is not UTF-8, a folder: Qt 6.8's own
// listing of it ends there, and every valid name is one handed back to Qt's model. Beside it
// the folders alpha, charlie and echo (empty), the files bravo.iso, delta.txt and foxtrot.iso,
// and a Latin-1 file of each extension. The first folder and alpha, and bravo.iso and the
// Latin-1 image, are alike in size and time: the images are 5 GiB long (sparse), past what 32
// bits hold, and all four are dated 2040, past 2038. It lies alone in a folder of its own, Above.
struct FirstNotUtf8
{
    FirstNotUtf8()
    {
        // Made first, it is listed first where the system lists names in the order they were
        // made; where it lists them by a hash of the name (ext4), it is renamed until it is.
        int number = 0;
        MakeDir(Folder);
        MakeDir(In(First(number)));
        for (const char *folder : {"charlie", "alpha", "echo"})
            MakeDir(In(folder));
        for (const char *file :
             {"bravo.iso", "foxtrot.iso", "delta.txt", "g\xe4ste.iso", "g\xe4ste.txt"})
            WriteFile(In(file), "x");
        while (FirstListed(Folder) != First(number) && number < 1000) {
            const std::string from = In(First(number));
            if (std::rename(from.c_str(), In(First(++number)).c_str()) != 0)
                break;
        }
        Made = FirstListed(Folder) == First(number);
        FirstShown = QChar(0xDCFF) + QString("first") + QString::number(number);
        for (const char *image : {"bravo.iso", "g\xe4ste.iso"})
            Made = ::truncate(In(image).c_str(), kImageSize) == 0 && Made;
        for (const char *alike : {"alpha", "bravo.iso", "g\xe4ste.iso"})
            SetModifiedSeconds(In(alike), kTime);
        SetModifiedSeconds(In(First(number)), kTime);
    }

    static std::string First(int number)
    {
        return std::string("\xff") + "first" + std::to_string(number);
    }

    // The path of a name in the folder.
    std::string In(const std::string &name) const { return Folder + "/" + name; }

    static constexpr std::int64_t kTime = 2208988800; // 2040-01-01 00:00 UTC
    static constexpr off_t kImageSize = off_t(5) << 30;
    TempDir Above;
    const std::string Name = "listed";
    const std::string Folder = Above / Name;
    bool Made = false;
    QString FirstShown;
};

// How each dialog lists FirstNotUtf8's folder: Qt sorts folders first, then by name; the other
// way round it sorts the other way round. Then the added names, sorted here, but the first,
// which the fixture names: the save dialog lists files only where its filter matches.
struct WholeListing
{
    QStringList Ascending;
    QStringList Descending;
    QStringList Added;
};

WholeListing ListingOf(const QString &dialog, const FirstNotUtf8 &fixture)
{
    WholeListing listing;
    if (dialog == "chooser")
        listing = {{"alpha", "charlie", "echo", "bravo.iso", "delta.txt", "foxtrot.iso"},
                   {"foxtrot.iso", "delta.txt", "bravo.iso", "echo", "charlie", "alpha"},
                   {kGaesteShown + ".iso", kGaesteShown + ".txt"}};
    else
        listing = {{"alpha", "charlie", "echo", "bravo.iso", "foxtrot.iso"},
                   {"foxtrot.iso", "bravo.iso", "echo", "charlie", "alpha"},
                   {kGaesteShown + ".iso"}};
    listing.Added << fixture.FirstShown;
    listing.Added.sort();
    return listing;
}

// Latin-1 names beside names Qt lists: a folder and an image of each kind, and a Latin-1 text
// file.
struct Latin1AndUtf8
{
    Latin1AndUtf8()
    {
        for (const char *folder : {"M\xfcller", "Gruss"})
            MakeDir(dir / folder);
        for (const char *file : {"M\xfcller.iso", "M\xfcller.txt", "Gruss.iso"})
            WriteFile(dir / file, "x");
    }
    TempDir dir;
};

// The rows the view lists, but the added ones, which come last in the order the system lists
// them, sorted.
QStringList Listed(QAbstractItemView *view, qsizetype ownRows)
{
    QStringList listed = ListedRows(view);
    if (listed.size() > ownRows)
        std::sort(listed.begin() + ownRows, listed.end());
    return listed;
}

// Waits up to 5 seconds until the view lists the rows expected (the added ones sorted).
QString WaitForRows(QAbstractItemView &view, const QStringList &expected, qsizetype ownRows,
                    const QString &when)
{
    if (QTest::qWaitFor([&] { return Listed(&view, ownRows) == expected; }, 5000))
        return {};
    return when + ", the list held \"" + ListedRows(&view).join("\", \"") + "\", not \"" +
           expected.join("\", \"") + "\"";
}

// A click on the title of the detail view's first column, Name, which sorts the other way.
QString ClickNameHeader(QFileDialog &dialog)
{
    auto *tree = dialog.findChild<QTreeView *>(kTreeView);
    if (tree == nullptr)
        return "the dialog has no detail view";
    QHeaderView *header = tree->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    return {};
}

// ReturnAfterSorting: a click on the row, two on the Name header, which sort the list the other
// way and back, then Return in the list. ClickThatActivates: a click under a style that activates
// a row on a single click, as KDE's does by default.
enum class Act { Click, DoubleClick, ReturnInList, ReturnAfterSorting, ClickThatActivates };

// The style of the application, but that a single click activates a row of a view.
class ActivatingOnOneClick : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Acts on the row listed as shown; false when there is no such row.
bool ActOnRow(QFileDialog &dialog, QAbstractItemView &view, const QString &shown, Act act)
{
    const QModelIndex row = RowNamed(&view, shown);
    if (!row.isValid())
        return false;
    view.scrollTo(row);
    const QPoint at = view.visualRect(row).center();
    if (act == Act::ClickThatActivates) {
        // Made with the dialog as its owner, which outlives the view.
        auto *style = new ActivatingOnOneClick(QApplication::style()->name());
        style->setParent(&dialog);
        view.setStyle(style);
    }
    // A double click is a click, then a press that the system reports as the second one.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    if (act == Act::DoubleClick)
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    if (act == Act::ReturnAfterSorting) {
        for (int sort = 0; sort < 2; ++sort) {
            if (!ClickNameHeader(dialog).isEmpty())
                return false;
        }
    }
    if (act == Act::ReturnInList || act == Act::ReturnAfterSorting)
        QTest::keyClick(&view, Qt::Key_Return);
    return true;
}

QString WaitUntilClosed(QFileDialog &dialog, QLineEdit &nameEdit, const QString &after)
{
    if (QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 5000))
        return {};
    return "the dialog stayed open after " + after + " with \"" + nameEdit.text() +
           "\" in its name field";
}

} // namespace

class UndecodableNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listedInOrderAfterQtsOwn_data();
    void listedInOrderAfterQtsOwn();
    void listedWholeWhicheverWayTheDialogGoesIn_data();
    void listedWholeWhicheverWayTheDialogGoesIn();
    void addedRowsShowColumnsAsQtsOwn_data();
    void addedRowsShowColumnsAsQtsOwn();
    void actingOnAnAddedName_data();
    void actingOnAnAddedName();
    void saveDialogTakesBothKindsOfFolderAlike_data();
    void saveDialogTakesBothKindsOfFolderAlike();
    void imageNameTypedAfterAFolderStep_data();
    void imageNameTypedAfterAFolderStep();
    void nameFieldKeptWhileTheListIsSorted();
    void startsInAWorkingDirectoryNotUtf8_data();
    void startsInAWorkingDirectoryNotUtf8();
};

void UndecodableNamesTest::listedInOrderAfterQtsOwn_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("folder chooser") << "chooser";
    QTest::newRow("save dialog") << "save";
}

void UndecodableNamesTest::listedInOrderAfterQtsOwn()
{
    QFETCH(QString, dialog);
    const FirstNotUtf8 fixture;
    QVERIFY2(fixture.Made, "no name that is not UTF-8 came first in the folder's listing");
    const QString folder = QString::fromStdString(fixture.Folder);
    const WholeListing listing = ListingOf(dialog, fixture);
    const QStringList &ascending = listing.Ascending;
    const QStringList &descending = listing.Descending;
    const QStringList &added = listing.Added;
    const qsizetype own = ascending.size();
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = form.SaveDialog1.FileName = folder + "/start.iso";
    QPushButton *button = dialog == "chooser" ? form.Button1 : form.Button2;

    const DialogSteps sortedAndBack = [&](QFileDialog &fileDialog, QAbstractItemView &view,
                                          QLineEdit &) {
        // Every change of the model with its added rows, the sorts and the folder left, is
        // checked as Qt's views rely on it: a row counted wrongly fails the row that made it.
        const QAbstractItemModelTester consistent(
            fileDialog.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QString failure = WaitForRows(view, ascending + added, own, "as the dialog opened");
        if (failure.isEmpty())
            failure = ClickNameHeader(fileDialog);
        if (failure.isEmpty())
            failure = WaitForRows(view, descending + added, own, "sorted the other way");
        if (failure.isEmpty())
            failure = ClickNameHeader(fileDialog);
        if (failure.isEmpty())
            failure = WaitForRows(view, ascending + added, own, "sorted back");
        if (!failure.isEmpty())
            return failure;
        // Into echo, which is empty: the folder's added rows go.
        if (!ActOnRow(fileDialog, view, "echo", Act::DoubleClick))
            return QString("no row echo");
        return WaitForRows(view, {}, 0, "in echo");
    };
    QCOMPARE(InDialog(button, sortedAndBack), QString());
}

// The ways a user goes into a folder in a dialog. Each starts elsewhere but OpensInIt and
// SecondDialog: above the folder (FromAbove) or in its subfolder echo.
enum class Way {
    OpensInIt,
    SecondDialog,
    DoubleClickFromAbove,
    SortedDownAboveThenDoubleClick,
    ReturnInTheListFromAbove,
    PathTypedFromEcho,
    NameTypedFromAbove,
    DotDotTyped,
    BackspaceInTheList,
    ParentButton,
    BackButton,
    ForwardButton,
    LookInList,
    Sidebar,
};

// Whether the way starts above the folder, rather than in it or in echo.
bool FromAbove(Way way)
{
    return way == Way::DoubleClickFromAbove || way == Way::SortedDownAboveThenDoubleClick ||
           way == Way::ReturnInTheListFromAbove || way == Way::NameTypedFromAbove;
}

QString ClickButton(QFileDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QAbstractButton *>(QLatin1String(name));
    if (button == nullptr)
        return QString("the dialog has no button ") + name;
    QTest::mouseClick(button, Qt::LeftButton);
    return {};
}

QString TypeAndReturn(QLineEdit &nameEdit, const QString &typed)
{
    nameEdit.clear();
    QTest::keyClicks(&nameEdit, typed);
    QTest::keyClick(&nameEdit, Qt::Key_Return);
    return {};
}

// Types a folder's path and a "/", then Return once the name field's completion has read the
// folder, as it has by the time a user has typed a path.
QString TypeFolderAndReturn(QFileDialog &dialog, QLineEdit &nameEdit, const QString &typed,
                            const QString &folder)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (model == nullptr)
        return "the dialog has no file system model";
    bool read = false;
    const QMetaObject::Connection reading =
        QObject::connect(model, &QFileSystemModel::directoryLoaded,
                         [&](const QString &path) { read |= QDir::cleanPath(path) == folder; });
    nameEdit.clear();
    QTest::keyClicks(&nameEdit, typed);
    const bool completed = QTest::qWaitFor([&] { return read; }, 5000);
    QObject::disconnect(reading);
    if (!completed)
        return "the name field's completion did not read " + folder + " within 5 s";
    QTest::keyClick(&nameEdit, Qt::Key_Return);
    return {};
}

// Waits up to 5 seconds until the dialog shows the folder.
QString WaitUntilIn(QFileDialog &dialog, const QString &folder, const QString &when)
{
    if (QTest::qWaitFor([&] { return dialog.directory().absolutePath() == folder; }, 5000))
        return {};
    return when + ", the dialog showed " + dialog.directory().absolutePath() + ", not " + folder;
}

// Takes the way into the folder, the dialog having opened where the way starts.
QString GoInto(Way way, QFileDialog &dialog, QAbstractItemView &view, QLineEdit &nameEdit,
               const FirstNotUtf8 &fixture)
{
    const QString folder = QString::fromStdString(fixture.Folder);
    const QString name = QString::fromStdString(fixture.Name);
    switch (way) {
    case Way::OpensInIt:
    case Way::SecondDialog:
        return {};
    case Way::DoubleClickFromAbove:
        return ActOnRow(dialog, view, name, Act::DoubleClick) ? QString() : "no row " + name;
    case Way::SortedDownAboveThenDoubleClick: {
        // The folder is then listed in the order the header shows, its names handed back too.
        const QString failure = ClickNameHeader(dialog);
        if (!failure.isEmpty())
            return failure;
        return ActOnRow(dialog, view, name, Act::DoubleClick) ? QString() : "no row " + name;
    }
    case Way::ReturnInTheListFromAbove:
        return ActOnRow(dialog, view, name, Act::ReturnInList) ? QString() : "no row " + name;
    case Way::PathTypedFromEcho:
        return TypeFolderAndReturn(dialog, nameEdit, folder + "/", folder);
    case Way::NameTypedFromAbove:
        return TypeFolderAndReturn(dialog, nameEdit, name + "/", folder);
    case Way::DotDotTyped:
        return TypeAndReturn(nameEdit, "..");
    case Way::BackspaceInTheList:
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Backspace);
        return {};
    case Way::ParentButton:
        return ClickButton(dialog, kToParentButton);
    case Way::BackButton:
    case Way::ForwardButton: {
        // Up into the folder and back down into echo, by a double click for Back and by the
        // back button for Forward; then the button back into the folder.
        const bool back = way == Way::BackButton;
        QString failure = ClickButton(dialog, kToParentButton);
        if (failure.isEmpty())
            failure = WaitUntilIn(dialog, folder, "after the parent button");
        if (failure.isEmpty())
            failure =
                back ? ActOnRow(dialog, view, "echo", Act::DoubleClick) ? QString() : "no row echo"
                     : ClickButton(dialog, kBackButton);
        if (failure.isEmpty())
            failure = WaitUntilIn(dialog, folder + "/echo", "down into echo");
        if (failure.isEmpty())
            failure = ClickButton(dialog, back ? kBackButton : kForwardButton);
        return failure;
    }
    case Way::LookInList: {
        // The folder's entry in the look-in list, which lists the paths above echo as it opens.
        auto *lookIn = dialog.findChild<QComboBox *>(QLatin1String(kLookInCombo));
        if (lookIn == nullptr)
            return "the dialog has no look-in list";
        lookIn->showPopup();
        const int entry = lookIn->findText(folder);
        if (entry < 0 || !QTest::qWaitForWindowExposed(lookIn->view()))
            return "the look-in list shows no " + folder;
        const QModelIndex row = lookIn->model()->index(entry, lookIn->modelColumn());
        QTest::mouseClick(lookIn->view()->viewport(), Qt::LeftButton, {},
                          lookIn->view()->visualRect(row).center());
        return {};
    }
    case Way::Sidebar: {
        auto *sidebar = dialog.findChild<QAbstractItemView *>(QLatin1String(kSidebar));
        if (sidebar == nullptr)
            return "the dialog has no sidebar";
        dialog.setSidebarUrls({QUrl::fromLocalFile(folder)});
        const QModelIndex place = sidebar->model()->index(0, 0);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualRect(place).center());
        return {};
    }
    }
    return "no such way";
}

void UndecodableNamesTest::listedWholeWhicheverWayTheDialogGoesIn_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<Way>("way");
    const struct
    {
        const char *Name;
        Way How;
        bool SaveDialogOnly; // in the chooser a typed name is chosen, not entered
    } ways[] = {
        {"opens in it", Way::OpensInIt, false},
        {"a second dialog", Way::SecondDialog, false},
        {"double click from above", Way::DoubleClickFromAbove, false},
        {"sorted the other way above, a double click", Way::SortedDownAboveThenDoubleClick, false},
        {"Return in the list from above", Way::ReturnInTheListFromAbove, false},
        {"its path and a / typed in echo", Way::PathTypedFromEcho, true},
        {"its name and a / typed above", Way::NameTypedFromAbove, true},
        {".. typed in echo", Way::DotDotTyped, true},
        {"Backspace in echo's list", Way::BackspaceInTheList, false},
        {"the parent button in echo", Way::ParentButton, false},
        {"the back button", Way::BackButton, false},
        {"the forward button", Way::ForwardButton, false},
        {"the look-in list in echo", Way::LookInList, false},
        {"the sidebar in echo", Way::Sidebar, false},
    };
    for (const QString dialog : {"chooser", "save"}) {
        for (const auto &way : ways) {
            if (dialog == "save" || !way.SaveDialogOnly)
                QTest::addRow("%s, %s", qPrintable(dialog), way.Name) << dialog << way.How;
        }
    }
}

void UndecodableNamesTest::listedWholeWhicheverWayTheDialogGoesIn()
{
    QFETCH(QString, dialog);
    QFETCH(Way, way);
    const FirstNotUtf8 fixture;
    QVERIFY2(fixture.Made, "no name that is not UTF-8 came first in the folder's listing");
    const QString folder = QString::fromStdString(fixture.Folder);
    const WholeListing listing = ListingOf(dialog, fixture);
    TForm1 form;
    PathDialog &pathDialog = dialog == "chooser"
                                 ? static_cast<PathDialog &>(form.SelectDirectoryDialog1)
                                 : form.SaveDialog1;
    QPushButton *button = dialog == "chooser" ? form.Button1 : form.Button2;
    const QString start = way == Way::OpensInIt || way == Way::SecondDialog ? folder
                          : FromAbove(way) ? QString::fromStdString(fixture.Above.Path())
                                           : folder + "/echo";
    pathDialog.FileName = start + "/start.iso";
    if (way == Way::SecondDialog) {
        QCOMPARE(InDialog(button,
                          [&](QFileDialog &, QAbstractItemView &view, QLineEdit &) {
                              return WaitForRows(view, listing.Ascending + listing.Added,
                                                 listing.Ascending.size(), "in a first dialog");
                          }),
                 QString());
        pathDialog.FileName = start + "/start.iso";
    }

    QCOMPARE(InDialog(button,
                      [&](QFileDialog &fileDialog, QAbstractItemView &view, QLineEdit &nameEdit) {
                          QString failure = GoInto(way, fileDialog, view, nameEdit, fixture);
                          if (failure.isEmpty())
                              failure = WaitUntilIn(fileDialog, folder, "on the way in");
                          const QStringList &own = way == Way::SortedDownAboveThenDoubleClick
                                                       ? listing.Descending
                                                       : listing.Ascending;
                          if (failure.isEmpty())
                              failure = WaitForRows(*ShownView(&fileDialog), own + listing.Added,
                                                    own.size(), "in the folder");
                          return failure;
                      }),
             QString());
}

void UndecodableNamesTest::addedRowsShowColumnsAsQtsOwn_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("addedIsTheFirst");
    QTest::addColumn<QString>("added");
    QTest::newRow("a folder") << "alpha" << true << QString();
    QTest::newRow("an image") << "bravo.iso" << false << kGaesteShown + ".iso";
}

void UndecodableNamesTest::addedRowsShowColumnsAsQtsOwn()
{
    QFETCH(QString, own);
    QFETCH(bool, addedIsTheFirst);
    QFETCH(QString, added);
    const FirstNotUtf8 fixture;
    QVERIFY2(fixture.Made, "no name that is not UTF-8 came first in the folder's listing");
    if (addedIsTheFirst)
        added = fixture.FirstShown;
    TForm1 form;
    form.SaveDialog1.FileName = QString::fromStdString(fixture.In("start.iso"));

    // Size, Type and Date Modified of the detail view, once Qt's model has examined its row, and
    // the name's icon, drawn.
    const auto columns = [](QAbstractItemView &view, const QString &shown) {
        QStringList texts;
        const QModelIndex row = RowNamed(&view, shown);
        for (int column = 1; row.isValid() && column < 4; ++column)
            texts << row.siblingAtColumn(column).data().toString();
        QByteArray drawn;
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        row.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage().save(&buffer, "PNG");
        texts << "icon " + drawn.toBase64();
        return texts;
    };
    QStringList ownColumns;
    QStringList addedColumns;
    QCOMPARE(InDialog(form.Button2,
                      [&](QFileDialog &, QAbstractItemView &view, QLineEdit &) {
                          const bool examined = QTest::qWaitFor(
                              [&] {
                                  ownColumns = columns(view, own);
                                  return ownColumns.size() == 4 && !ownColumns[1].isEmpty();
                              },
                              5000);
                          addedColumns = columns(view, added);
                          return examined ? QString() : "Qt's model gave no type of " + own;
                      }),
             QString());
    QCOMPARE(addedColumns, ownColumns);
}

void UndecodableNamesTest::actingOnAnAddedName_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("row");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("field");  // in the dialog after the act, when it stays open
    QTest::addColumn<QString>("chosen"); // relative to the folder; null: the dialog stays open
    const QString folder = kMuellerShown;
    const QString image = kMuellerShown + ".iso";
    const QString text = kMuellerShown + ".txt";
    // Outside KDE's single-click style, a click only puts the name into the name field.
    QTest::newRow("chooser, click on a folder")
        << "chooser" << folder << Act::Click << folder << QString();
    QTest::newRow("chooser, click on a file")
        << "chooser" << text << Act::Click << text << QString();
    QTest::newRow("chooser, double click on a folder")
        << "chooser" << folder << Act::DoubleClick << QString() << folder;
    QTest::newRow("chooser, Return in the list on a folder")
        << "chooser" << folder << Act::ReturnInList << QString() << folder;
    QTest::newRow("chooser, a click that activates on a folder")
        << "chooser" << folder << Act::ClickThatActivates << QString() << folder;
    QTest::newRow("chooser, Return in the list on a file")
        << "chooser" << image << Act::ReturnInList << QString() << image;
    // The row stays selected and current while the list is sorted under it.
    QTest::newRow("chooser, Return in the list after a sort")
        << "chooser" << text << Act::ReturnAfterSorting << QString() << text;
    QTest::newRow("save, click on an image") << "save" << image << Act::Click << image << QString();
    // A folder that cannot be entered puts its name and a "/" into the field, for the image's
    // name to be typed after it; nothing of it accepts the dialog.
    QTest::newRow("save, click on a folder")
        << "save" << folder << Act::Click << folder + "/" << QString();
    QTest::newRow("save, double click on a folder")
        << "save" << folder << Act::DoubleClick << folder + "/" << QString();
    QTest::newRow("save, Return in the list on a folder")
        << "save" << folder << Act::ReturnInList << folder + "/" << QString();
    QTest::newRow("save, double click on an image")
        << "save" << image << Act::DoubleClick << QString() << image;
    QTest::newRow("save, Return in the list on an image")
        << "save" << image << Act::ReturnInList << QString() << image;
    QTest::newRow("save, a click that activates on a folder")
        << "save" << folder << Act::ClickThatActivates << folder + "/" << QString();
    QTest::newRow("save, a click that activates on an image")
        << "save" << image << Act::ClickThatActivates << QString() << image;
}

void UndecodableNamesTest::actingOnAnAddedName()
{
    QFETCH(QString, dialog);
    QFETCH(QString, row);
    QFETCH(Act, act);
    QFETCH(QString, field);
    QFETCH(QString, chosen);
    const Latin1AndUtf8 fixture;
    const QString folder = QString::fromStdString(fixture.dir.Path());
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = form.SaveDialog1.FileName = folder + "/start";
    const bool chooser = dialog == "chooser";

    QCOMPARE(InDialog(chooser ? form.Button1 : form.Button2,
                      [&](QFileDialog &fileDialog, QAbstractItemView &view, QLineEdit &nameEdit) {
                          if (!ActOnRow(fileDialog, view, row, act))
                              return "no row \"" + row + "\"";
                          if (!chosen.isNull())
                              return WaitUntilClosed(fileDialog, nameEdit, "the act");
                          if (!fileDialog.isVisible())
                              return QString("the act closed the dialog");
                          if (nameEdit.text() != field)
                              return "the name field held \"" + nameEdit.text() + "\"";
                          return QString();
                      }),
             QString());
    if (!chosen.isNull())
        QCOMPARE(chooser ? form.Edit1->text() : form.Edit2->text(), folder + "/" + chosen);
}

void UndecodableNamesTest::saveDialogTakesBothKindsOfFolderAlike_data()
{
    QTest::addColumn<QString>("clicked"); // the row clicked first, if any
    QTest::addColumn<QString>("typed");   // then typed into the name field
    QTest::addColumn<QString>("chosen");
    // Return on a folder's name and "/" is a step into it: for the UTF-8 folder it goes in and
    // the field is emptied; the Latin-1 one cannot be entered, and the field keeps its name.
    // Either way the dialog stays open, and the image's name typed next lands in the folder.
    QTest::newRow("Latin-1 folder clicked")
        << kMuellerShown << QString() << kMuellerShown + "/x.iso";
    QTest::newRow("UTF-8 folder typed") << QString() << "Gruss/"
                                        << "Gruss/x.iso";
}

void UndecodableNamesTest::saveDialogTakesBothKindsOfFolderAlike()
{
    QFETCH(QString, clicked);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    const Latin1AndUtf8 fixture;
    const QString folder = QString::fromStdString(fixture.dir.Path());
    TForm1 form;
    form.SaveDialog1.FileName = folder + "/start";

    QCOMPARE(InDialog(form.Button2,
                      [&](QFileDialog &dialog, QAbstractItemView &view, QLineEdit &nameEdit) {
                          nameEdit.clear();
                          if (!clicked.isEmpty() && !ActOnRow(dialog, view, clicked, Act::Click))
                              return "no row \"" + clicked + "\"";
                          QTest::keyClicks(&nameEdit, typed);
                          const QString before = nameEdit.text();
                          QTest::keyClick(&nameEdit, Qt::Key_Return);
                          if (!dialog.isVisible())
                              return "Return on \"" + before + "\" closed the dialog";
                          nameEdit.end(false);
                          QTest::keyClicks(&nameEdit, "x");
                          QTest::keyClick(&nameEdit, Qt::Key_Return);
                          return WaitUntilClosed(dialog, nameEdit, "Return");
                      }),
             QString());
    QCOMPARE(form.Edit2->text(), folder + "/" + chosen);
}

void UndecodableNamesTest::imageNameTypedAfterAFolderStep_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QKeySequence>("toTheField"); // the keys that take the focus to the name field
    // A click on the folder and Return in the list: the UTF-8 folder is entered and the field
    // emptied; the Latin-1 one cannot be, and the field keeps its name and "/". The same keys
    // then type the image's name into the same folder.
    for (const QString &folder : {QString("Gruss"), kMuellerShown}) {
        const QString kind = folder == "Gruss" ? "UTF-8" : "Latin-1";
        QTest::addRow("%s folder, Alt+N", qPrintable(kind)) << folder << QKeySequence("Alt+N");
        QTest::addRow("%s folder, Tab", qPrintable(kind)) << folder << QKeySequence("Tab");
    }
}

void UndecodableNamesTest::imageNameTypedAfterAFolderStep()
{
    QFETCH(QString, folder);
    QFETCH(QKeySequence, toTheField);
    const Latin1AndUtf8 fixture;
    const QString above = QString::fromStdString(fixture.dir.Path());
    TForm1 form;
    form.SaveDialog1.FileName = above + "/start";

    QCOMPARE(InDialog(form.Button2,
                      [&](QFileDialog &dialog, QAbstractItemView &view, QLineEdit &nameEdit) {
                          if (!ActOnRow(dialog, view, folder, Act::ReturnInList))
                              return "no row \"" + folder + "\"";
                          if (!dialog.isVisible())
                              return QString("Return in the list closed the dialog");
                          const QKeyCombination keys = toTheField[0];
                          QTest::keyClick(QApplication::focusWidget(), keys.key(),
                                          keys.keyboardModifiers());
                          if (!QTest::qWaitFor([&] { return nameEdit.hasFocus(); }, 5000))
                              return "the name field did not take the focus, " +
                                     QApplication::focusWidget()->objectName() + " did";
                          QTest::keyClicks(&nameEdit, "img");
                          QTest::keyClick(&nameEdit, Qt::Key_Return);
                          return WaitUntilClosed(dialog, nameEdit, "Return");
                      }),
             QString());
    QCOMPARE(form.Edit2->text(), above + "/" + folder + "/img.iso");
}

void UndecodableNamesTest::nameFieldKeptWhileTheListIsSorted()
{
    const Latin1AndUtf8 fixture;
    TForm1 form;
    form.SelectDirectoryDialog1.FileName = QString::fromStdString(fixture.dir / "start");
    const QString typed = kMuellerShown + ".txt, renamed";

    // The user clicks an added name, then types in the name field; what they typed stays while
    // the list is sorted under them, the other way and back.
    QCOMPARE(InDialog(form.Button1,
                      [&](QFileDialog &dialog, QAbstractItemView &view, QLineEdit &nameEdit) {
                          if (!ActOnRow(dialog, view, kMuellerShown + ".txt", Act::Click))
                              return QString("no Latin-1 text file listed");
                          nameEdit.setFocus();
                          nameEdit.end(false);
                          QTest::keyClicks(&nameEdit, ", renamed");
                          for (int sort = 0; sort < 2; ++sort) {
                              const QString failure = ClickNameHeader(dialog);
                              if (!failure.isEmpty())
                                  return failure;
                          }
                          if (nameEdit.text() != typed)
                              return "the name field held \"" + nameEdit.text() + "\"";
                          return QString();
                      }),
             QString());
}

void UndecodableNamesTest::startsInAWorkingDirectoryNotUtf8_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<QString>("chosen"); // relative to the working directory; null: stays open
    // The working directory itself, as the chooser gives it where it can show it: no "/" after.
    QTest::newRow("chooser, as it opens") << "chooser" << QString() << "";
    QTest::newRow("chooser, a name after it") << "chooser"
                                              << "probe"
                                              << "/probe";
    QTest::newRow("save, a name after it") << "save"
                                           << "x"
                                           << "/x.iso";
    // The field names the folder and a "/": a folder step, which keeps the dialog open.
    QTest::newRow("save, as it opens") << "save" << QString() << QString();
}

void UndecodableNamesTest::startsInAWorkingDirectoryNotUtf8()
{
    QFETCH(QString, dialog);
    QFETCH(QString, typedAfter);
    QFETCH(QString, chosen);
    const Latin1AndUtf8 fixture;
    MakeDir(fixture.dir / "D\xe9p\xf4t");
    const ScopedWorkingFolder inside(fixture.dir / "D\xe9p\xf4t");
    const QString above = QString::fromStdString(fixture.dir.Path());
    TForm1 form;
    const bool chooser = dialog == "chooser";

    // Qt cannot list the folder: the dialog shows the folder above it, with the working
    // directory's name and a "/" in the name field, what is typed after it lands in it.
    QString shown;
    QString field;
    QCOMPARE(InDialog(chooser ? form.Button1 : form.Button2,
                      [&](QFileDialog &fileDialog, QAbstractItemView &, QLineEdit &nameEdit) {
                          shown = fileDialog.directory().absolutePath();
                          field = nameEdit.text();
                          nameEdit.end(false);
                          QTest::keyClicks(&nameEdit, typedAfter);
                          QTest::keyClick(&nameEdit, Qt::Key_Return);
                          if (chosen.isNull())
                              return fileDialog.isVisible() ? QString()
                                                            : QString("Return closed the dialog");
                          return WaitUntilClosed(fileDialog, nameEdit, "Return");
                      }),
             QString());
    QCOMPARE(shown, above);
    QCOMPARE(field, kDepotShown + "/");
    if (!chosen.isNull())
        QCOMPARE(chooser ? form.Edit1->text() : form.Edit2->text(),
                 above + "/" + kDepotShown + chosen);
}

int main(int argc, char **argv)
{
    // The dialogs read their folders in the background: they may take a few seconds on a busy
    // machine.
    return RunWindowTest<UndecodableNamesTest>(argc, argv, std::chrono::seconds(8));
}

#include "undecodable_names_test.moc"
