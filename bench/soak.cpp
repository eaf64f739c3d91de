// SPDX-License-Identifier: GPL-2.0-or-later
// Soak of the real window, in-process on an X server: 1,000 presses of "Make ISO" with a
// stand-in xterm, then 1,000 folder choices of a 10,000-file tree through the folder chooser.
// Prints the open descriptors, the children left unreaped and the resident memory, and exits
// with 1 when any of them grew (memory: by 1 MiB or more) or a step did not do what it should.
#include "Unit1.h"
#include "folder_size.h"
#include "qt_file_dialog_names.h"
#include "quillpress_application.h"

#include "child_process.h"
#include "stand_in.h"
#include "temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPresses = 1000;
constexpr int kChoices = 1000;
constexpr int kTreeFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr long kRssLimitKiB = 1024;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "soak: %s\n", what.c_str());
    std::exit(2);
}

// The open descriptors of this process and what each refers to, without the one used to list
// them.
std::map<int, std::string> OpenDescriptors()
{
    std::map<int, std::string> open;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        open[fd] = error ? std::string("?") : target.string();
    }
    // The listing's own descriptor is among them: it is the one that is closed now.
    for (auto it = open.begin(); it != open.end();) {
        if (::fcntl(it->first, F_GETFD) < 0)
            it = open.erase(it);
        else
            ++it;
    }
    return open;
}

// VmRSS of this process in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    Fail("no VmRSS in /proc/self/status");
}

// Children of this process in state Z, found without waiting for any of them.
int ZombieChildren()
{
    int zombies = 0;
    for (const ChildInfo &child : Children())
        zombies += child.State == 'Z' ? 1 : 0;
    return zombies;
}

// kTreeFolders folders of kFilesPerFolder sparse files of 1 byte to 64 KiB.
void MakeTree(const std::string &root)
{
    if (::mkdir(root.c_str(), 0755) != 0)
        Fail("cannot make " + root);
    for (int i = 0; i < kTreeFolders; ++i) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "/d%02d", i);
        const std::string path = root + folder;
        if (::mkdir(path.c_str(), 0755) != 0)
            Fail("cannot make " + path);
        for (int j = 0; j < kFilesPerFolder; ++j) {
            char file[16];
            std::snprintf(file, sizeof file, "/f%02d", j);
            const std::string name = path + file;
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const off_t length = 1 + (static_cast<off_t>(i * kFilesPerFolder + j) * 7919) % 65536;
            if (fd < 0 || ::ftruncate(fd, length) != 0)
                Fail("cannot make " + name);
            ::close(fd);
        }
    }
}

// Runs the loop's pending work, deferred deletions included, before a measurement.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool Holds(const std::map<int, std::string> &descriptors, int fd, const std::string &target)
{
    const auto found = descriptors.find(fd);
    return found != descriptors.end() && found->second == target;
}

// Prints the descriptors open at the end that were not open after the first press, each marked
// with whether the first folder choice had already opened it. Returns how many it had not.
int PrintNewDescriptors(const std::map<int, std::string> &afterFirstPress,
                        const std::map<int, std::string> &afterFirstChoice,
                        const std::map<int, std::string> &atEnd)
{
    int later = 0;
    for (const auto &[fd, target] : atEnd) {
        if (Holds(afterFirstPress, fd, target))
            continue;
        const bool warmUp = Holds(afterFirstChoice, fd, target);
        if (!warmUp)
            ++later;
        std::printf("  new descriptor %d -> %s (%s)\n", fd, target.c_str(),
                    warmUp ? "open since the first folder choice" : "opened later");
    }
    return later;
}

// What a process holds at one moment.
struct Holdings
{
    std::map<int, std::string> Descriptors;
    long ResidentKiB = 0;
};

Holdings Measure()
{
    Settle();
    return {OpenDescriptors(), ResidentKiB()};
}

// Presses "Make ISO" kPresses times; what the process holds after the first press is the
// baseline. False when the stand-in terminal did not run once for every press.
bool PressMakeIso(TForm1 &window, const StandIns &terminal, Holdings &afterFirst, double &seconds)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPresses; ++i) {
        QTest::mouseClick(window.Button3, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (i == 0)
            afterFirst = Measure();
    }
    seconds = Seconds(Clock::now() - start);
    std::printf("presses: %d in %.2f s, the stand-in terminal ran %d times\n", kPresses, seconds,
                terminal.Runs());
    if (terminal.Runs() != kPresses) {
        std::printf("FAIL: the terminal ran %d times for %d presses\n", terminal.Runs(), kPresses);
        return false;
    }
    return true;
}

// Chooses the tree kChoices times through the folder chooser: every dialog is answered by
// typing the tree's path and pressing Return as soon as it is the active modal window. What the
// process holds after the first choice is the baseline of the end's comparison, and the
// resident memory is noted after every 250 choices. False when a choice went wrong.
bool ChooseFolders(TForm1 &window, const std::string &tree, const std::string &expectedLabel,
                   Holdings &afterFirst, std::string &rssSeries, double &seconds)
{
    const QString treeText = QString::fromStdString(tree);
    bool waitingForDialog = false;
    int unanswerable = 0;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!waitingForDialog)
            return;
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        waitingForDialog = false;
        auto *nameEdit = dialog->findChild<QLineEdit *>(kFileNameEdit);
        if (nameEdit == nullptr) {
            ++unanswerable;
            dialog->close();
            return;
        }
        nameEdit->setText(treeText);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    answer.start();

    int wrongLabels = 0;
    int unanswered = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kChoices; ++i) {
        window.Label4->clear();
        waitingForDialog = true;
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        if (waitingForDialog) {
            waitingForDialog = false;
            ++unanswered;
        }
        QCoreApplication::processEvents();
        const std::string label = window.Label4->text().toStdString();
        if (label != expectedLabel || window.Edit1->text() != treeText) {
            if (wrongLabels < 5)
                std::printf("choice %d: label \"%s\", folder \"%s\"\n", i + 1, label.c_str(),
                            window.Edit1->text().toStdString().c_str());
            ++wrongLabels;
        }
        if (i == 0)
            afterFirst = Measure();
        if ((i + 1) % 250 == 0)
            rssSeries += " " + std::to_string(Measure().ResidentKiB);
    }
    answer.stop();
    seconds = Seconds(Clock::now() - start);
    std::printf("folder choices: %d in %.2f s (%.1f ms each), %d with a wrong label or "
                "folder, %d not answered, %d without a name field\n",
                kChoices, seconds, 1000 * seconds / kChoices, wrongLabels, unanswered,
                unanswerable);
    return wrongLabels == 0 && unanswered == 0 && unanswerable == 0;
}

// Compares what the process holds at the end with the baselines and prints it all. False when
// descriptors or memory grew after the warm-up, or children were left unreaped.
bool CompareAtEnd(const Holdings &afterFirstPress, const Holdings &afterFirstChoice,
                  const std::string &rssSeries)
{
    // Children are counted before anything could reap one.
    const int zombies = ZombieChildren();
    const Holdings atEnd = Measure();
    int reaped = 0;
    int waitStatus = 0;
    while (::waitpid(-1, &waitStatus, WNOHANG) > 0)
        ++reaped;

    const long fdGrowth = static_cast<long>(atEnd.Descriptors.size()) -
                          static_cast<long>(afterFirstPress.Descriptors.size());
    const long fdGrowthAfterWarmUp = static_cast<long>(atEnd.Descriptors.size()) -
                                     static_cast<long>(afterFirstChoice.Descriptors.size());
    std::printf("descriptors: after first press %zu, at end %zu (growth %ld); after first "
                "folder choice %zu (growth since then %ld)\n",
                afterFirstPress.Descriptors.size(), atEnd.Descriptors.size(), fdGrowth,
                afterFirstChoice.Descriptors.size(), fdGrowthAfterWarmUp);
    const int openedLater = PrintNewDescriptors(afterFirstPress.Descriptors,
                                                afterFirstChoice.Descriptors, atEnd.Descriptors);
    std::printf("unreaped children: %d (a later waitpid(-1, WNOHANG) reaped %d)\n", zombies,
                reaped);
    const long rssGrowth = atEnd.ResidentKiB - afterFirstChoice.ResidentKiB;
    std::printf("resident memory: after warm-up %ld KiB, at end %ld KiB (growth %ld KiB); "
                "warm-up is the first press and the first folder choice, the baseline is "
                "taken after the first folder choice (after the first press: %ld KiB)\n",
                afterFirstChoice.ResidentKiB, atEnd.ResidentKiB, rssGrowth,
                afterFirstPress.ResidentKiB);
    std::printf("resident memory after every 250 folder choices (KiB):%s\n", rssSeries.c_str());

    bool passed = true;
    // The first folder choice opens caches that Qt keeps for the life of the process (the icon
    // theme's and the MIME database's); those are warm-up. Any other new descriptor, or more
    // descriptors than after the first folder choice, is a leak.
    if (fdGrowthAfterWarmUp > 0 || openedLater > 0) {
        std::printf("FAIL: descriptors grew after the warm-up\n");
        passed = false;
    }
    if (zombies != 0 || reaped != 0) {
        std::printf("FAIL: children were left unreaped\n");
        passed = false;
    }
    if (rssGrowth >= kRssLimitKiB) {
        std::printf("FAIL: resident memory grew by 1 MiB or more\n");
        passed = false;
    }
    return passed;
}

} // namespace

int main(int argc, char **argv)
{
    bool passed = true;
    {
        TempDir root;
        const std::string tree = root / "tree";
        // The stand-in terminal counts its runs, so that the presses can be checked.
        StandIns terminal;
        terminal.AddRecorder("xterm");
        // The file dialog keeps its history in the user's settings; keep those out of the way.
        MakeDir(root / "config");
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        if (::chdir(root.Path().c_str()) != 0)
            Fail("cannot enter " + root.Path());

        const Clock::time_point makeStart = Clock::now();
        MakeTree(tree);
        const std::string expectedLabel = FolderSizeText(FolderSize(tree, true));
        std::printf("tree: %d folders of %d files in %s, made in %.2f s; label \"%s\"\n",
                    kTreeFolders, kFilesPerFolder, tree.c_str(), Seconds(Clock::now() - makeStart),
                    expectedLabel.c_str());

        QuillpressApplication application(argc, argv);
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            Fail("the window was not shown");
        window.Edit1->setText(QString::fromStdString(tree));
        window.Edit2->setText(QString::fromStdString(root / "soak.iso"));

        Holdings afterFirstPress, afterFirstChoice;
        std::string rssSeries;
        double pressSeconds = 0, choiceSeconds = 0;
        passed &= PressMakeIso(window, terminal, afterFirstPress, pressSeconds);
        passed &=
            ChooseFolders(window, tree, expectedLabel, afterFirstChoice, rssSeries, choiceSeconds);
        passed &= CompareAtEnd(afterFirstPress, afterFirstChoice, rssSeries);
        std::printf("elapsed: %.1f s (presses %.1f s, folder choices %.1f s)\n",
                    pressSeconds + choiceSeconds, pressSeconds, choiceSeconds);
        if (::chdir("/") != 0)
            Fail("cannot leave " + root.Path());
    }
    std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
    return passed ? 0 : 1;
}
