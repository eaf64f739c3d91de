// SPDX-License-Identifier: GPL-2.0-or-later
// Soak of the real window, in-process on an X server: 1,000 presses of "Make ISO" with a
// stand-in xterm, then 1,000 folder choices of a 10,000-file tree through the folder chooser.
// Prints the open descriptors, the children left unreaped and the resident memory, and exits
// with 1 when any of them grew (memory: by 1 MiB or more) or a step did not do what it should.
#include "Unit1.h"
#include "folder_size.h"
#include "quillpress_application.h"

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

using Clock = std::chrono::steady_clock;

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
    const pid_t self = ::getpid();
    int zombies = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat))
            continue;
        // pid (comm) state ppid ...: comm may hold blanks and parentheses, so read after the
        // last ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == self && state == 'Z')
            ++zombies;
    }
    return zombies;
}

void WriteExecutable(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
    if (::chmod(path.c_str(), 0755) != 0)
        Fail("cannot make " + path + " executable");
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

} // namespace

int main(int argc, char **argv)
{
    char rootTemplate[] = "/tmp/quillpress-soak-XXXXXX";
    if (::mkdtemp(rootTemplate) == nullptr)
        Fail("cannot make a temporary folder");
    const std::string root = rootTemplate;
    const std::string bin = root + "/bin";
    const std::string tree = root + "/tree";
    const std::string runs = root + "/runs";
    const std::string config = root + "/config";
    ::mkdir(bin.c_str(), 0755);
    ::mkdir(config.c_str(), 0700);

    // The stand-in terminal notes each run with one byte, so that the presses can be counted.
    WriteExecutable(bin + "/xterm", "#!/bin/sh\nprintf x >> \"$QP_SOAK_RUNS\"\nexit 0\n");
    ::setenv("QP_SOAK_RUNS", runs.c_str(), 1);
    const char *path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    // The file dialog keeps its history in the user's settings; keep those out of the way.
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (::chdir(root.c_str()) != 0)
        Fail("cannot enter " + root);

    const Clock::time_point makeStart = Clock::now();
    MakeTree(tree);
    const std::string expectedLabel = FolderSizeText(FolderSize(tree, true));
    std::printf("tree: %d folders of %d files in %s, made in %.2f s; label \"%s\"\n", kTreeFolders,
                kFilesPerFolder, tree.c_str(), Seconds(Clock::now() - makeStart),
                expectedLabel.c_str());

    int status = 0;
    {
        QuillpressApplication application(argc, argv);
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            Fail("the window was not shown");

        window.Edit1->setText(QString::fromStdString(tree));
        window.Edit2->setText(QString::fromStdString(root + "/soak.iso"));

        // Presses of "Make ISO".
        std::map<int, std::string> fdsAfterFirstPress;
        long rssAfterFirstPress = 0;
        const Clock::time_point pressStart = Clock::now();
        for (int i = 0; i < kPresses; ++i) {
            QTest::mouseClick(window.Button3, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (i == 0) {
                Settle();
                fdsAfterFirstPress = OpenDescriptors();
                rssAfterFirstPress = ResidentKiB();
            }
        }
        const double pressSeconds = Seconds(Clock::now() - pressStart);
        struct stat runsStatus = {};
        const long terminalRuns = ::stat(runs.c_str(), &runsStatus) == 0 ? runsStatus.st_size : 0;
        std::printf("presses: %d in %.2f s, the stand-in terminal ran %ld times\n", kPresses,
                    pressSeconds, terminalRuns);
        if (terminalRuns != kPresses) {
            std::printf("FAIL: the terminal ran %ld times for %d presses\n", terminalRuns,
                        kPresses);
            status = 1;
        }

        // Folder choices: every dialog is answered by typing the tree's path and pressing
        // Return as soon as it is the active modal window.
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
            auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (nameEdit == nullptr) {
                ++unanswerable;
                dialog->close();
                return;
            }
            nameEdit->setText(treeText);
            QTest::keyClick(nameEdit, Qt::Key_Return);
        });
        answer.start();

        long rssAfterFirstChoice = 0;
        std::map<int, std::string> fdsAfterFirstChoice;
        std::string rssSeries; // after every 250 choices
        int wrongLabels = 0;
        int unanswered = 0;
        const Clock::time_point choiceStart = Clock::now();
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
            if (i == 0) {
                Settle();
                fdsAfterFirstChoice = OpenDescriptors();
                rssAfterFirstChoice = ResidentKiB();
            }
            if ((i + 1) % 250 == 0) {
                Settle();
                rssSeries += " " + std::to_string(ResidentKiB());
            }
        }
        answer.stop();
        const double choiceSeconds = Seconds(Clock::now() - choiceStart);
        std::printf("folder choices: %d in %.2f s (%.1f ms each), %d with a wrong label or "
                    "folder, %d not answered, %d without a name field\n",
                    kChoices, choiceSeconds, 1000 * choiceSeconds / kChoices, wrongLabels,
                    unanswered, unanswerable);
        if (wrongLabels != 0 || unanswered != 0 || unanswerable != 0)
            status = 1;

        // The end: children are counted before anything could reap one.
        const int zombies = ZombieChildren();
        Settle();
        const std::map<int, std::string> fdsAtEnd = OpenDescriptors();
        const long rssAtEnd = ResidentKiB();
        int reaped = 0;
        int waitStatus = 0;
        while (::waitpid(-1, &waitStatus, WNOHANG) > 0)
            ++reaped;

        const long fdGrowth =
            static_cast<long>(fdsAtEnd.size()) - static_cast<long>(fdsAfterFirstPress.size());
        const long fdGrowthAfterWarmUp =
            static_cast<long>(fdsAtEnd.size()) - static_cast<long>(fdsAfterFirstChoice.size());
        std::printf("descriptors: after first press %zu, at end %zu (growth %ld); after first "
                    "folder choice %zu (growth since then %ld)\n",
                    fdsAfterFirstPress.size(), fdsAtEnd.size(), fdGrowth,
                    fdsAfterFirstChoice.size(), fdGrowthAfterWarmUp);
        const int openedLater =
            PrintNewDescriptors(fdsAfterFirstPress, fdsAfterFirstChoice, fdsAtEnd);
        std::printf("unreaped children: %d (a later waitpid(-1, WNOHANG) reaped %d)\n", zombies,
                    reaped);
        const long rssGrowth = rssAtEnd - rssAfterFirstChoice;
        std::printf("resident memory: after warm-up %ld KiB, at end %ld KiB (growth %ld KiB); "
                    "warm-up is the first press and the first folder choice, the baseline is "
                    "taken after the first folder choice (after the first press: %ld KiB)\n",
                    rssAfterFirstChoice, rssAtEnd, rssGrowth, rssAfterFirstPress);
        std::printf("resident memory after every 250 folder choices (KiB):%s\n", rssSeries.c_str());
        std::printf("elapsed: %.1f s (presses %.1f s, folder choices %.1f s)\n",
                    pressSeconds + choiceSeconds, pressSeconds, choiceSeconds);

        // The first folder choice opens caches that Qt keeps for the life of the process (the
        // icon theme's and the MIME database's); those are warm-up. Any other new descriptor,
        // or more descriptors than after the first folder choice, is a leak.
        if (fdGrowthAfterWarmUp > 0 || openedLater > 0) {
            std::printf("FAIL: descriptors grew after the warm-up\n");
            status = 1;
        }
        if (zombies != 0 || reaped != 0) {
            std::printf("FAIL: children were left unreaped\n");
            status = 1;
        }
        if (rssGrowth >= kRssLimitKiB) {
            std::printf("FAIL: resident memory grew by 1 MiB or more\n");
            status = 1;
        }
    }

    if (::chdir("/") != 0)
        Fail("cannot leave " + root);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (error)
        std::printf("could not remove %s: %s\n", root.c_str(), error.message().c_str());
    std::printf("%s\n", status == 0 ? "soak passed" : "soak FAILED");
    return status;
}
