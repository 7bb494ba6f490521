// Moving the window: a drag on its body (the client area's own background) or on its caption
// strip moves it; a click there, or a drag that starts on a control, does not. The offscreen
// platform has no move of its own to offer, so the window follows the mouse itself, and the trace
// says that the window system was asked first.

#include "platform/trace/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

#include "dialog_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9300;
constexpr int kButton = 11;

class RecordingTrace final : public platform::TraceSink {
public:
    bool shows(platform::TraceLevel) const override { return true; }
    void write(platform::TraceLevel, std::string_view line) override
    {
        const std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::size_t count(const std::string& prefix) const
    {
        const std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const std::string& l : m_lines)
            n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class WindowMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        uitest::addTestDialog(kTemplate, 200, 120, "Move",
                              {{kButton, ControlKind::PushButton, "Go", 10, 10, 40, 14, WS_VISIBLE | WS_TABSTOP, 0}});
        ASSERT_TRUE(dlg.create());
        dlg.showWindow(SW_SHOW);
        frame = detail::qtWidget(&dlg);
        ASSERT_NE(frame, nullptr);
        frame->move(100, 100);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        platform::setTraceSink(&trace);
    }
    void TearDown() override { platform::setTraceSink(nullptr); }

    // Presses the left button at `from` (window coordinates), moves it in steps by `by` and
    // lets it go, as a mouse on the screen does: the events' window coordinates follow the window.
    void drag(QPoint from, QPoint by)
    {
        QWindow* w = frame->windowHandle();
        const QPoint global = w->mapToGlobal(from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(w, w->mapFromGlobal(global + by * step / 4));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(global + by));
        QApplication::processEvents();
    }

    QPoint body() const { return QPoint(frame->width() / 2, frame->height() - 20); }

    Dialog dlg{kTemplate};
    QWidget* frame = nullptr;
    RecordingTrace trace;
};

TEST_F(WindowMoveTest, ADragOnTheBodyOrTheCaptionMovesTheWindow)
{
    const QPoint start = frame->pos();
    drag(body(), QPoint(60, 40));
    EXPECT_EQ(frame->pos(), start + QPoint(60, 40));
    EXPECT_EQ(trace.count("window move: asking the window system to move the window"), 1u);
    EXPECT_EQ(trace.count("window move: the window system does not move it, the window follows the mouse"), 1u);

    drag(QPoint(frame->width() / 2, 8), QPoint(-30, 20));  // the caption strip
    EXPECT_EQ(frame->pos(), start + QPoint(30, 60));
    EXPECT_EQ(trace.count("window move: asking the window system to move the window"), 2u);
}

TEST_F(WindowMoveTest, AClickOnTheBodyOrADragFromAControlLeavesTheWindowWhereItIs)
{
    const QPoint start = frame->pos();
    drag(body(), QPoint(1, 1));  // less than the desktop's drag distance: a click
    QWidget* button = detail::qtWidget(dlg.getDlgItem(kButton));
    ASSERT_NE(button, nullptr);
    drag(button->mapTo(frame, button->rect().center()), QPoint(60, 40));
    EXPECT_EQ(frame->pos(), start);
    EXPECT_EQ(trace.count("window move:"), 0u);
}

}  // namespace
