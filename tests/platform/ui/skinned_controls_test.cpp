// The skinned controls and the keyboard and wheel, as on any desktop: a track bar moves a line
// for an arrow key, a page for Page Up / Page Down and a wheel step for a notch, each move ending
// with the release notification; Space presses a focused bitmap button and ticks a focused box;
// and a control that the keyboard gave the focus shows a mark (drawn into an image), which a
// click of the mouse does not leave.

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_map.h"
#include "platform/ui/resources.h"

#include "dialog_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9310;
constexpr int kVolume = 11, kPosition = 12, kButton = 13, kCheck = 14;

void registerResources()
{
    // A face for the bitmap button: a flat dark square, so the mark is all that differs.
    QImage face(25, 24, QImage::Format_RGB888);
    face.fill(QColor(40, 40, 48));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "BMP");
    resources::addBitmap("GOU", std::span(reinterpret_cast<const unsigned char*>(bmp.constData()),
                                          static_cast<std::size_t>(bmp.size())));

    uitest::addTestDialog(
        kTemplate, 200, 140, "Keys",
        {
            {kVolume, ControlKind::Slider, "Slider1", 10, 10, 10, 86, WS_VISIBLE | WS_TABSTOP | TBS_VERT, 0},
            {kPosition, ControlKind::Slider, "Slider1", 30, 10, 140, 11, WS_VISIBLE | WS_TABSTOP, 0},
            {kButton, ControlKind::OwnerDrawButton, "Go", 30, 40, 17, 10, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
            {kCheck, ControlKind::CheckBox, "Check1", 60, 40, 9, 9, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        });
}

class KeysDlg : public Dialog {
public:
    KeysDlg() : Dialog(kTemplate) {}

    SliderCtrl m_volume, m_position;
    BitmapButton m_button;
    Button m_check;
    std::vector<std::string> calls;

    void releasedVolume(std::intptr_t& r)
    {
        calls.push_back("volume released at " + std::to_string(m_volume.getPos()));
        r = 0;
    }
    void releasedPosition(std::intptr_t& r)
    {
        calls.push_back("position released at " + std::to_string(m_position.getPos()));
        r = 0;
    }
    void go() { calls.push_back("go"); }
    void checked() { calls.push_back("check " + std::to_string(m_check.getCheck())); }

protected:
    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        m_button.autoLoad(kButton, *this);
        return true;
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.control(kVolume, m_volume);
        dx.control(kPosition, m_position);
        dx.control(kCheck, m_check);
    }
    bool onMessage(const Message& m, std::intptr_t& r) override
    {
        static const MessageMap<KeysDlg> map{
            onNotify(kVolume, NM_RELEASEDCAPTURE, &KeysDlg::releasedVolume),
            onNotify(kPosition, NM_RELEASEDCAPTURE, &KeysDlg::releasedPosition),
            onCommand(kButton, &KeysDlg::go),
            onCommand(kCheck, &KeysDlg::checked),
        };
        return map.dispatch(*this, m, r);
    }
};

class SkinnedControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        registerResources();
        frame = uitest::showActive(dlg);
        ASSERT_NE(frame, nullptr);
        // As the volume slider has them: tenths of a percent, a line 1 %, a page 10 %, a notch 5 %.
        dlg.m_volume.setRange(0, 1000);
        dlg.m_volume.setLineSize(10);
        dlg.m_volume.setPageSize(100);
        dlg.m_volume.setWheelStep(50);
        dlg.m_volume.setPos(500);
        dlg.m_position.setRange(0, 60000);
        dlg.m_position.setLineSize(5000);
        dlg.m_position.setPos(0);
    }

    QWidget* widget(int id) const { return detail::qtWidget(dlg.getDlgItem(id)); }

    void wheel(QWidget* w, int angle)
    {
        const QPointF at = QRectF(w->rect()).center();
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    // What the control looks like, drawn into an image.
    static QImage look(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    KeysDlg dlg;
    QWidget* frame = nullptr;
};

TEST_F(SkinnedControlsTest, TheVolumeSliderMovesALineAPageOrAWheelStepAndEachMoveEndsWithTheRelease)
{
    QWidget* volume = widget(kVolume);
    volume->setFocus(Qt::TabFocusReason);
    // The thumb's position runs from the top down: up is louder (smaller positions).
    struct Case {
        const char* what;
        std::function<void()> act;
        int position;
    } cases[] = {
        {"a notch up", [&] { wheel(volume, 120); }, 450},
        {"a notch down", [&] { wheel(volume, -120); }, 500},
        {"two half notches up", [&] { wheel(volume, 60), wheel(volume, 60); }, 450},
        {"the up arrow", [&] { QTest::keyClick(volume, Qt::Key_Up); }, 440},
        {"the down arrow", [&] { QTest::keyClick(volume, Qt::Key_Down); }, 450},
        {"Page Up", [&] { QTest::keyClick(volume, Qt::Key_PageUp); }, 350},
        {"Page Down", [&] { QTest::keyClick(volume, Qt::Key_PageDown); }, 450},
        {"Home", [&] { QTest::keyClick(volume, Qt::Key_Home); }, 0},
        {"a notch up at the top", [&] { wheel(volume, 120); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.calls.clear();
        c.act();
        EXPECT_EQ(dlg.m_volume.getPos(), c.position);
        // The thumb that did not move (at its end) reports nothing.
        const bool moved = std::string(c.what) != "a notch up at the top";
        EXPECT_EQ(dlg.calls, moved ? std::vector<std::string>{"volume released at " + std::to_string(c.position)}
                                   : std::vector<std::string>{});
    }
}

TEST_F(SkinnedControlsTest, AnArrowKeyMovesThePositionOnPressAndReportsTheReleaseWhenLetGo)
{
    QWidget* position = widget(kPosition);
    position->setFocus(Qt::TabFocusReason);
    QTest::keyPress(position, Qt::Key_Right);
    QTest::keyPress(position, Qt::Key_Right, Qt::NoModifier, -1);  // held: it repeats
    EXPECT_EQ(dlg.m_position.getPos(), 10000);
    EXPECT_TRUE(dlg.calls.empty());
    // While the key is down the thumb is the user's: a timer's position does not take it.
    dlg.m_position.setPos(2000);
    EXPECT_EQ(dlg.m_position.getPos(), 10000);
    QTest::keyRelease(position, Qt::Key_Right);
    EXPECT_EQ(dlg.calls, std::vector<std::string>{"position released at 10000"});
    // The groove's page stays a fifth of the range; Page Up goes forward, as the desktop's
    // sliders have it.
    dlg.calls.clear();
    QTest::keyClick(position, Qt::Key_PageUp);
    EXPECT_EQ(dlg.m_position.getPos(), 22000);
}

TEST_F(SkinnedControlsTest, SpacePressesTheFocusedButtonAndTicksTheFocusedBox)
{
    widget(kButton)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget(kButton), Qt::Key_Space);
    widget(kCheck)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget(kCheck), Qt::Key_Space);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"go", "check 1"}));
}

TEST_F(SkinnedControlsTest, TheKeyboardsFocusShowsAMarkThatTheMouseDoesNotLeave)
{
    for (const int id : {kButton, kCheck, kVolume, kPosition}) {
        SCOPED_TRACE(id);
        QWidget* w = widget(id);
        frame->setFocus(Qt::OtherFocusReason);
        const QImage plain = look(w);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        const QImage marked = look(w);
        // The mark runs along the edge: many pixels there change, on each of the four sides.
        int changedTop = 0, changedBottom = 0, changedLeft = 0, changedRight = 0;
        for (int x = 0; x < plain.width(); ++x) {
            changedTop += plain.pixel(x, 1) != marked.pixel(x, 1);
            changedBottom += plain.pixel(x, plain.height() - 2) != marked.pixel(x, plain.height() - 2);
        }
        for (int y = 0; y < plain.height(); ++y) {
            changedLeft += plain.pixel(1, y) != marked.pixel(1, y);
            changedRight += plain.pixel(plain.width() - 2, y) != marked.pixel(plain.width() - 2, y);
        }
        EXPECT_GE(changedTop, plain.width() / 4);
        EXPECT_GE(changedBottom, plain.width() / 4);
        EXPECT_GE(changedLeft, plain.height() / 4);
        EXPECT_GE(changedRight, plain.height() / 4);

        // Given the focus by the mouse, it looks as without the focus.
        frame->setFocus(Qt::OtherFocusReason);
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(w->hasFocus());
        EXPECT_EQ(look(w), plain);
    }
}

}  // namespace
