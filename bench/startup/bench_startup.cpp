// Start time to the first painted window, and peak memory, of a program next to a bare Qt 5
// program showing a main window of the same size with a menu bar, a status bar label and one
// line of painted text, measured alternately in one run on
// the same X server. "Painted" is the first drawing on the screen (X Damage extension on the
// root window, created before the start, so no drawing can be missed) inside a viewable
// window whose _NET_WM_PID is the started process; the figure covers loading, start-up,
// showing and the first paint. Peak memory is the process's maximum resident set after a settling
// time.
//   bench_startup [--rounds N] PROGRAM BARE_PROGRAM      (DISPLAY must name an X server)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto paintTimeout = std::chrono::seconds(20);
// Long enough for the work a program does right after its first paint to show in its peak.
constexpr auto settleTime = std::chrono::milliseconds(1000);

struct Sample
{
    double startMs = -1;
    double peakMb = 0;
};

// Windows of other programs vanish while we look at them; their errors do not matter here.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

long windowPid(Display *dpy, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        pid = *reinterpret_cast<long *>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

// Whether area (root coordinates) meets a viewable window of process pid among windows.
bool paintedBy(Display *dpy, const std::vector<Window> &windows, long pid, Atom pidAtom,
               const XRectangle &area)
{
    const Window root = DefaultRootWindow(dpy);
    for (Window window : windows) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable ||
            windowPid(dpy, window, pidAtom) != pid)
            continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child);
        if (area.x < x + attributes.width && x < area.x + area.width &&
            area.y < y + attributes.height && y < area.y + area.height)
            return true;
    }
    return false;
}

Sample measure(Display *dpy, int damageEventBase, const char *program)
{
    const Window root = DefaultRootWindow(dpy);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const Damage screenDamage = XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, True);

    Sample sample;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE *null = std::freopen("/dev/null", "w", stderr); null == nullptr)
            _exit(127);
        execl(program, program, static_cast<char *>(nullptr));
        std::perror(program);
        _exit(127);
    }

    std::vector<Window> windows;
    bool painted = false;
    while (!painted && Clock::now() - start < paintTimeout) {
        if (XPending(dpy) == 0) {
            pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, 100);
            if (XPending(dpy) == 0)
                continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == CreateNotify) {
            windows.push_back(event.xcreatewindow.window);
        } else if (event.type == damageEventBase + XDamageNotify) {
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (paintedBy(dpy, windows, pid, pidAtom, damage.area)) {
                sample.startMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                painted = true;
            }
        }
    }
    XDamageDestroy(dpy, screenDamage);
    XSelectInput(dpy, root, NoEventMask);
    XSync(dpy, True);

    std::this_thread::sleep_for(settleTime);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakMb = usage.ru_maxrss / 1024.0; // ru_maxrss is in KiB on Linux
    return sample;
}

// The value below which fraction q of values lie, between neighbours where it falls between.
double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - double(below)) * (values[above] - values[below]);
}

double median(const std::vector<double> &values)
{
    return quantile(values, 0.5);
}

} // namespace

int main(int argc, char *argv[])
{
    int rounds = 10;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) {
        rounds = std::max(1, std::atoi(argv[2]));
        arg = 3;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: %s [--rounds N] PROGRAM BARE_PROGRAM\n", argv[0]);
        return 2;
    }
    const char *programs[2] = {argv[arg], argv[arg + 1]};

    Display *dpy = XOpenDisplay(nullptr);
    int damageEventBase = 0, damageErrorBase = 0;
    if (dpy == nullptr || !XDamageQueryExtension(dpy, &damageEventBase, &damageErrorBase)) {
        std::fprintf(stderr, "needs an X server with the Damage extension (DISPLAY)\n");
        return 2;
    }
    XSetErrorHandler(ignoreXError);

    // Empty start: no settings or caches of earlier runs.
    char home[] = "/tmp/chipquill-bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return 2;
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_CACHE_HOME", home, 1);

    std::vector<double> startMs[2], peakMb[2];
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            // Alternate who goes first so neither always finds the caches warmer.
            const int which = (round % 2) ? 1 - i : i;
            const Sample s = measure(dpy, damageEventBase, programs[which]);
            if (s.startMs < 0) {
                ++failed;
                continue;
            }
            startMs[which].push_back(s.startMs);
            peakMb[which].push_back(s.peakMb);
        }
    }
    XCloseDisplay(dpy);
    std::string removeHome = std::string("rm -rf ") + home;
    if (std::system(removeHome.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home);
    if (startMs[0].empty() || startMs[1].empty()) {
        std::fprintf(stderr, "no window was painted within %lld s\n",
                     static_cast<long long>(paintTimeout.count()));
        return 1;
    }

    // The middle half of the starts shows the spread a shared machine leaves; min and max
    // show its outliers.
    std::printf("start to first painted window and peak memory, %d rounds,\n"
                "median [middle half] (min..max)\n",
                rounds);
    const char *labels[2] = {"program", "bare QMainWindow"};
    for (int i = 0; i < 2; ++i) {
        std::printf("%-17s %7.1f ms [%.1f..%.1f] (%.1f..%.1f)   %6.1f MB (%.1f..%.1f)   %s\n",
                    labels[i], median(startMs[i]), quantile(startMs[i], 0.25),
                    quantile(startMs[i], 0.75),
                    *std::min_element(startMs[i].begin(), startMs[i].end()),
                    *std::max_element(startMs[i].begin(), startMs[i].end()), median(peakMb[i]),
                    *std::min_element(peakMb[i].begin(), peakMb[i].end()),
                    *std::max_element(peakMb[i].begin(), peakMb[i].end()), programs[i]);
    }
    std::printf(
        "ratio program/bare: start %.2fx (goal <= 1.15x), peak memory %.2fx (goal <= 1.05x)\n",
        median(startMs[0]) / median(startMs[1]), median(peakMb[0]) / median(peakMb[1]));
    if (failed > 0)
        std::printf("%d start(s) painted nothing within the time-out and were left out\n", failed);
    return 0;
}
