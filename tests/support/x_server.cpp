/*
 * Starts Xvfb and makes sure it is usable before the constructor returns. Xvfb writes its display
 * number into a pipe, a trial connection shows that it answers, and xsetroot then paints the root
 * through the same environment that other clients get. One deadline, fixed at the start, runs
 * through these steps, and a step that fails throws.
 */
#include "tests/support/x_server.h"

#include "tests/support/eventually.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Reads the display number Xvfb writes (then a newline) once it accepts clients.
std::string readDisplayNumber(int fd, ChildProcess& server, Clock::time_point deadline)
{
    // The number may arrive in pieces, so text is gathered up to the newline: "9" and then "9\n"
    // give ":99".
    std::string got;
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) throw std::runtime_error("Xvfb did not report its display in time");
        pollfd p{fd, POLLIN, 0};
        // Waits at most 100 ms a turn, so that a server that has ended is noticed long before the
        // deadline. An interrupted poll just goes round again.
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long>(left, 100)));
        if (n < 0 && errno != EINTR)
            throw std::runtime_error(std::string("Xvfb: poll failed: ") + std::strerror(errno));
        if (n > 0) {
            char buf[32];
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0)
                got.append(buf, static_cast<std::size_t>(r));
            else if (r == 0)
                throw std::runtime_error("Xvfb ended before it reported its display");
        }
        if (!server.isRunning()) throw std::runtime_error("Xvfb ended at start-up");
    }
    const std::string number = got.substr(0, got.find('\n'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("Xvfb reported no display number");
    return ":" + number;
}

bool answers(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace

XServer::XServer(Rgb root, const std::string& logPath, Millis timeout) : m_root(root)
{
    const auto deadline = Clock::now() + timeout;
    int fds[2];
    // Close-on-exec keeps both ends out of other programs this process starts; a stray copy of the
    // write end would hide the end of file from the reader.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("XServer: no pipe");
    SpawnOptions options;
    options.argv = {
        "Xvfb",      "-displayfd", "3",
        "-screen",   "0",          std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    options.stderrPath = logPath;
    // Has to match the descriptor number given to -displayfd above.
    options.passAsFd3 = fds[1];
    try {
        m_process = ChildProcess::spawn(options);
        ::close(fds[1]);
        // Our copy of the write end is closed before reading, or the read would never see end of
        // file when Xvfb dies. The -1 tells the handler below not to close it twice.
        fds[1] = -1;
        m_display = readDisplayNumber(fds[0], m_process, deadline);
    } catch (...) {
        if (fds[1] >= 0) ::close(fds[1]);
        ::close(fds[0]);
        throw;
    }
    ::close(fds[0]);

    const auto left = std::max(Millis{0}, std::chrono::duration_cast<Millis>(deadline - Clock::now()));
    bool answered = false;
    // The wait also stops when the server has ended, so its success is kept apart in `answered`.
    eventually([&] { return (answered = answers(m_display)) || !m_process.isRunning(); }, left, Millis{10});
    if (!answered) throw std::runtime_error("Xvfb on " + m_display + " does not answer");
    // Painting gets at least 2000 ms even when less is left: with 500 ms to go it may overrun the
    // deadline by 1500 ms. It needs m_display, which is set by now.
    const ToolResult painted =
        runTool({"xsetroot", "-solid", root.hex()}, clientEnvironment(),
                std::max(Millis{2000}, std::chrono::duration_cast<Millis>(deadline - Clock::now())));
    if (!painted.status.isSuccess()) throw std::runtime_error("xsetroot failed: " + painted.err);
}

XServer::~XServer()
{
    m_process.terminate(Millis{3000});
}

// `base` is a copy, so the caller's environment is untouched. WAYLAND_DISPLAY goes because a
// toolkit that knows both systems could otherwise open its windows in the desktop's Wayland
// session.
Environment XServer::clientEnvironment(Environment base) const
{
    base.set("DISPLAY", m_display);
    base.unset("WAYLAND_DISPLAY");
    return base;
}

}  // namespace testsupport
