#pragma once
// A private X server (Xvfb) for one session: 1280x1024 at 24 bits, no TCP, and -noreset so the
// root colour survives its last client leaving. It picks a free display number itself
// (-displayfd), so sessions of parallel test runs never meet. Ended by its PID when the object
// goes.

#include "tests/support/child_process.h"
#include "tests/support/screen_image.h"

#include <string>

namespace testsupport {

class XServer {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    // Starts it, waits until it answers and paints the root in `root`. `logPath` takes its
    // output. Throws std::runtime_error when it does not come up within `timeout`.
    XServer(Rgb root, const std::string& logPath, Millis timeout = Millis{20000});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return m_display; }  // ":N"
    Rgb rootColour() const { return m_root; }
    pid_t pid() const { return m_process.pid(); }
    // `base` with DISPLAY set to this server and no Wayland display.
    Environment clientEnvironment(Environment base = Environment::current()) const;

private:
    Rgb m_root;
    std::string m_display;
    ChildProcess m_process;
};

}  // namespace testsupport
