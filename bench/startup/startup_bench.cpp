// Launch to first paint and idle memory of the player under a private X server, against a bare Qt
// window of the same size started the same way in the same run.
//
// Launch to first paint: from just before the program is spawned until the screen shows the
// window's background colour at a point of its client background (read back from the server
// every millisecond). The time until the window is mapped is shown beside it. Idle memory: the
// resident set (VmRSS) after 2 s without input.
//
// Usage: bench_startup [--plyra-first]. Prints one line per program: "RESULT NAME paint_ms=.. map_ms=.. rss_mb=..".
// bench/startup/run.sh runs it several times and prints the medians.

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/main_window_layout.h"
#include "tests/support/work_dir.h"
#include "tests/support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <poll.h>

using namespace testsupport;

namespace {

constexpr Rgb kBackground{156, 24, 24};
constexpr Millis kTimeout{20000};
constexpr Millis kIdle{2000};

struct Measurement {
    double mapMs = 0;
    double paintMs = 0;
    double rssMb = 0;
};

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One channel of a pixel, by its mask.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

Rgb pixelAt(Display* d, int x, int y)
{
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const unsigned long p = XGetPixel(image, 0, 0);
    const Rgb c{channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)};
    XDestroyImage(image);
    return c;
}

// The first top-level window mapped after the call, or 0 at the deadline.
Window waitForMap(Display* d, Clock::time_point deadline)
{
    const Window root = DefaultRootWindow(d);
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) return e.xmap.window;
        }
        if (Clock::now() >= deadline) return 0;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, 1);
    }
}

double residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // the line is in kB
    }
    return 0;
}

Measurement measure(const XServer& server, const WorkDir& dir, const std::string& name,
                    const std::vector<std::string>& argv, platform::ui::Point sample)
{
    Display* d = XOpenDisplay(server.display().c_str());
    if (d == nullptr) throw std::runtime_error("cannot open " + server.display());
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    Environment env = server.clientEnvironment();
    env.set("XDG_RUNTIME_DIR", dir.makePrivateDir("runtime-" + name));
    env.set("QT_QPA_PLATFORM", "xcb");
    env.set("QT_FONT_DPI", "96");
    SpawnOptions spawn;
    spawn.argv = argv;
    spawn.env = env;
    spawn.stderrPath = dir.file(name + ".err");

    Measurement m;
    const auto t0 = Clock::now();
    const auto deadline = t0 + kTimeout;
    ChildProcess program = ChildProcess::spawn(spawn);
    const Window window = waitForMap(d, deadline);
    if (window == 0) throw std::runtime_error(name + ": no window was mapped in time");
    m.mapMs = msSince(t0);

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (!eventually([&] { return pixelAt(d, x + sample.x, y + sample.y) == kBackground; }, left, Millis{1}))
        throw std::runtime_error(name + ": the window was not painted in time");
    m.paintMs = msSince(t0);

    std::this_thread::sleep_for(kIdle);  // the idle time is what is measured here
    if (!program.isRunning()) throw std::runtime_error(name + " ended while idle");
    m.rssMb = residentMb(program.pid());
    program.terminate(Millis{3000});
    XCloseDisplay(d);
    return m;
}

void print(const std::string& name, const Measurement& m)
{
    std::printf("RESULT %s paint_ms=%.1f map_ms=%.1f rss_mb=%.1f\n", name.c_str(), m.paintMs, m.mapMs, m.rssMb);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // The first program in a fresh server may pay for what the second finds warm: run.sh
    // alternates the order.
    const bool plyraFirst = argc > 1 && std::string(argv[1]) == "--plyra-first";
    try {
        const MainWindowLayout& layout = mainWindowLayout();
        const std::vector<platform::ui::Point> background = layout.backgroundPoints();
        if (background.empty()) throw std::runtime_error("the main window shows no background to watch");
        WorkDir dir("plyra-bench-startup");
        XServer server(Rgb{32, 64, 96}, dir.file("xvfb.log"), kTimeout);
        const std::string width = std::to_string(layout.windowSize.cx);
        const std::string height = std::to_string(layout.windowSize.cy);
        auto bare = [&] {
            print("bare_qt_window",
                  measure(server, dir, "bare", {BARE_WINDOW_PROGRAM, width, height}, background.front()));
        };
        auto plyra = [&] { print("plyra", measure(server, dir, "plyra", {PLYRA_PROGRAM}, background.front())); };
        if (plyraFirst) {
            plyra();
            bare();
        } else {
            bare();
            plyra();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
