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
#include "tests/support/work_dir.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::ui;
using namespace testsupport;

namespace {

constexpr int kTemplate = 9301;

class RecordingTrace final : public platform::TraceSink {
public:
    bool shows(platform::TraceLevel) const override { return true; }
    void write(platform::TraceLevel, std::string_view line) override
    {
        const std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> lines(const std::string& prefix) const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const std::string& l : m_lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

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
    const auto deadline = Clock::now() + Millis{20000};
    while (!std::filesystem::exists(runtime + "/" + socket)) {
        if (!weston.isRunning() || Clock::now() > deadline) {
            dir.keep();
            FAIL() << "weston did not start: " << readFile(dir.file("weston.log"));
        }
        std::this_thread::sleep_for(Millis{20});
    }

    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    unsetenv("DISPLAY");
    ASSERT_TRUE(ensureApplication());
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");

    RecordingTrace trace;
    {
        DialogTemplate t;
        t.id = kTemplate;
        t.cx = 200;
        t.cy = 120;
        t.fontName = "Tahoma";
        t.fontPoints = 9;
        t.style = WS_POPUP | WS_CAPTION;
        t.caption = "Move";
        resources::addDialog(t);
        Dialog dlg(kTemplate);
        ASSERT_TRUE(dlg.create());
        dlg.showWindow(SW_SHOW);
        QWidget* frame = detail::qtWidget(&dlg);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

        platform::setTraceSink(&trace);
        QWindow* w = frame->windowHandle();
        const QPoint from(frame->width() / 2, frame->height() / 2);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(w, from + QPoint(15, 10) * step);
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(60, 40));
        QApplication::processEvents();
        platform::setTraceSink(nullptr);
        dlg.destroyWindow();
    }
    // The connection to the compositor goes before the compositor does.
    delete QApplication::instance();

    EXPECT_EQ(trace.lines("window move: asking the window system to move the window").size(), 1u);
    // Without a seat the compositor has no press to start its move from, and refuses it; the
    // answer is traced either way.
    const auto answers = trace.lines("window move: the window system");
    EXPECT_EQ(answers.size(), 1u);
    weston.terminate(Millis{3000});
}

}  // namespace
