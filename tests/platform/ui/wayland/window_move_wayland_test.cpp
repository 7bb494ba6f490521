// Under a Wayland compositor the client cannot place its window: only the compositor's own move
// (the toolkit's system move) moves it. A drag on the window's body asks for that move. The
// compositor is weston on its headless backend, which has no input devices, so the drag is
// given to the toolkit as its events and the trace shows the move asked for.

#include "platform/trace/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/work_dir.h"

#include "../dialog_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::ui;
using namespace testsupport;

namespace {

constexpr int kTemplate = 9301;

// Every trace line, written to a file as it comes (the parent process reads it).
class FileTrace final : public platform::TraceSink {
public:
    explicit FileTrace(const std::string& path) : m_out(path, std::ios::app) {}
    bool shows(platform::TraceLevel) const override { return true; }
    void write(platform::TraceLevel, std::string_view line) override
    {
        const std::lock_guard lock(m_mutex);
        m_out << line << std::endl;
    }

private:
    std::mutex m_mutex;
    std::ofstream m_out;
};

// The window's side, in a child process of its own: the toolkit's platform is chosen once per
// process, and a toolkit call that never returns cannot hold the test up. Progress goes to
// `log` as "step: ..." lines, the trace as it is.
[[noreturn]] void runWindow(const std::string& runtime, const std::string& socket, const std::string& log)
{
    FileTrace out(log);
    auto step = [&](const char* what) { out.write(platform::TraceLevel::detail, std::string("step: ") + what); };
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    unsetenv("DISPLAY");
    step("connecting");
    if (!ensureApplication() || QGuiApplication::platformName() != QLatin1String("wayland")) {
        step("no wayland platform");
        std::_Exit(1);
    }
    platform::setTraceSink(&out);

    uitest::addTestDialog(kTemplate, 200, 120, "Move");
    Dialog dlg(kTemplate);
    if (!dlg.create()) std::_Exit(1);
    dlg.showWindow(SW_SHOW);
    QWidget* frame = detail::qtWidget(&dlg);
    step("showing");
    if (frame == nullptr || !QTest::qWaitForWindowExposed(frame)) {
        step("not exposed");
        std::_Exit(1);
    }
    step("dragging");
    QWindow* w = frame->windowHandle();
    const QPoint from(frame->width() / 2, frame->height() / 2);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(w, from + QPoint(15, 10) * i);
    QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(60, 40));
    QApplication::processEvents();
    step("done");
    std::_Exit(0);
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST(WaylandWindowMove, ADragOnTheBodyAsksTheCompositorToMoveTheWindow)
{
    WorkDir dir("plyra-wayland");
    const std::string runtime = dir.makePrivateDir("runtime");
    const std::string socket = "plyra-move";
    SpawnOptions spawn;
    spawn.argv = {"weston",       "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket, "--no-config",
                  "--idle-time=0"};
    spawn.env.set("XDG_RUNTIME_DIR", runtime);
    spawn.env.unset("WAYLAND_DISPLAY");
    spawn.env.unset("DISPLAY");
    spawn.stderrPath = dir.file("weston.log");
    ChildProcess weston = ChildProcess::spawn(spawn);
    const auto listening = [&] { return std::filesystem::exists(runtime + "/" + socket); };
    eventually([&] { return listening() || !weston.isRunning(); }, Millis{20000}, Millis{20});
    if (!listening()) {
        dir.keep();
        FAIL() << "weston did not start: " << readFile(dir.file("weston.log"));
    }

    const std::string log = dir.file("window.log");
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) runWindow(runtime, socket, log);
    int status = 0;
    if (!eventually([&] { return waitpid(child, &status, WNOHANG) != 0; }, Millis{30000}, Millis{20})) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        dir.keep();
        FAIL() << "the window did not finish in time; it had come to:\n"
               << readFile(log) << "weston's log in " << dir.path();
    }
    weston.terminate(Millis{3000});
    const std::string seen = readFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;

    EXPECT_EQ(linesStartingWith(seen, "window move: asking the window system to move the window").size(), 1u) << seen;
    // Without a seat the compositor has no press to start its move from, and refuses it; the
    // answer is traced either way.
    EXPECT_EQ(linesStartingWith(seen, "window move: the window system").size(), 1u) << seen;
}

}  // namespace
