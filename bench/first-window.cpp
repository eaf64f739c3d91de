// SPDX-License-Identifier: GPL-2.0-or-later
// first-window SETTLE_MS PROGRAM [ARGUMENT...]
//
// Starts PROGRAM on the X display in DISPLAY and waits for its first top-level window to be
// mapped. Prints one line: the milliseconds from just before the start to the map, the
// processor time of the program's threads up to the map in milliseconds, and the program's
// resident memory in kilobytes SETTLE_MS milliseconds after the map (it has painted by then).
// The program is then ended; its own output is discarded. Exits 1 when no window appears
// within 20 seconds or the program ends first, with the program's exit status in the message.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double Now()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The _NET_WM_PID of a window, or 0 when it has none.
long WindowPid(Display *display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return pid;
}

// The processor time all threads of the process have had so far, in milliseconds.
double ProcessorMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return -1;
    double total = 0;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds / 1e6;
    }
    closedir(folder);
    return total;
}

long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void End(pid_t child)
{
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: first-window SETTLE_MS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first-window: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("first-window: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        // The program's own output would mix with the figures.
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        close(nothing);
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    while (Now() - start < 20000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            // The server is the bench's own, so a window without a process mark is the child's.
            const long pid = WindowPid(display, event.xmap.window);
            if (pid != 0 && pid != child)
                continue;
            const double mapped = Now();
            const double processor = ProcessorMilliseconds(child);
            usleep(static_cast<useconds_t>(settleMs) * 1000);
            const long resident = ResidentKilobytes(child);
            std::printf("%.2f %.2f %ld\n", mapped - start, processor, resident);
            End(child);
            return 0;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "first-window: %s ended (status %d) before showing a window\n",
                         argv[2], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 1;
        }
        poll(&connection, 1, 50);
    }
    std::fprintf(stderr, "first-window: no window from %s\n", argv[2]);
    End(child);
    return 1;
}
