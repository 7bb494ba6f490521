// The picture animation: which picture shows after each tick, and the pace buttons.

#include "shell_fixture.h"

#include "shell/resource.h"

using namespace platform::ui;

namespace {

// Plays the animation by hand, one AnimationStep(0) per tick, and judges it by which picture is
// visible, so no test waits for the clock. The counter belongs to the class and not to a window,
// so its value carries over from test to test. Tests that depend on the count therefore call
// rewindCounter first. The pace and start/stop tests look at the interval and the timer instead.
class AnimationTest : public MainWindowTest {
protected:
    // The one picture showing, by control number; 0 when none or several show.
    int visiblePicture() const
    {
        // -1 marks more than one visible picture and sticks, since only 0 is ever replaced by an
        // id.
        int shown = 0;
        for (Static* p : pictures())
            if (p->isVisible()) shown = shown == 0 ? p->controlId() : -1;
        return shown < 0 ? 0 : shown;
    }

    std::vector<Static*> pictures() const
    {
        return {&dlg->m_pic1056, &dlg->m_pic1057, &dlg->m_pic1058, &dlg->m_pic1077, &dlg->m_pic1078, &dlg->m_pic1079,
                &dlg->m_pic1080, &dlg->m_pic1081, &dlg->m_pic1082, &dlg->m_pic1083, &dlg->m_pic1084};
    }

    // Ticks until the counter is back at 0 so every test starts the sequence from its start.
    void rewindCounter()
    {
        // The counter is stepped on, not reset: from 35 it takes 185 more ticks to wrap at 220,
        // which brings the pictures round with it.
        while (CPlyraDlg::AnimationCounter() != 0)
            dlg->AnimationStep(0);
        ASSERT_EQ(visiblePicture(), IDC_PIC1056);
    }
};

TEST_F(AnimationTest, ElevenPicturesTakeTurnsEveryTwentyTicks)
{
    rewindCounter();
    const int order[] = {IDC_PIC1084, IDC_PIC1057, IDC_PIC1058, IDC_PIC1077, IDC_PIC1078, IDC_PIC1079,
                         IDC_PIC1080, IDC_PIC1081, IDC_PIC1082, IDC_PIC1083, IDC_PIC1056};
    int expected = IDC_PIC1056;
    for (int tick = 1; tick <= 220; ++tick) {
        dlg->AnimationStep(0);
        // Tick 20 picks order[0] and tick 220 picks order[10], the first picture again.
        if (tick % 20 == 0) expected = order[tick / 20 - 1];
        ASSERT_EQ(visiblePicture(), expected) << "tick " << tick;
    }
    EXPECT_EQ(CPlyraDlg::AnimationCounter(), 0);
}

TEST_F(AnimationTest, StoppingKeepsTheCountSoTheNextSwitchComesOnTime)
{
    rewindCounter();
    for (int i = 0; i < 19; ++i)
        dlg->AnimationStep(0);
    EXPECT_EQ(visiblePicture(), IDC_PIC1056);
    dlg->AnimationStep(0);  // the 20th tick: the first switch
    EXPECT_EQ(visiblePicture(), IDC_PIC1084);
    for (int i = 0; i < 15; ++i)
        dlg->AnimationStep(0);
    ASSERT_EQ(CPlyraDlg::AnimationCounter(), 35);
    dlg->StartAnimation();
    dlg->StopAnimation();
    EXPECT_EQ(CPlyraDlg::AnimationCounter(), 35);
    // Ticks 36 to 39. Had the start or stop cleared the count, the next switch would be later than
    // tick 40.
    for (int i = 36; i < 40; ++i)
        dlg->AnimationStep(0);
    EXPECT_EQ(visiblePicture(), IDC_PIC1084);
    dlg->AnimationStep(0);  // 40
    EXPECT_EQ(visiblePicture(), IDC_PIC1057);
}

TEST_F(AnimationTest, PaceButtonsHalveAndDoubleWithinTheirEndsAndLeaveItRunning)
{
    // 25 halves to 12 in whole numbers, and 12 is not halved again.
    const int faster[] = {50, 25, 12, 12};
    for (int period : faster) {
        command(IDC_NEXT);
        EXPECT_EQ(dlg->m_animInterval, period);
        EXPECT_EQ(dlg->m_animRunning, 1);
        EXPECT_EQ(dlg->m_clock.IsRunning(), 1);
        EXPECT_EQ(dlg->m_clock.period(), static_cast<std::uint32_t>(period));
    }
    const int slower[] = {24, 48, 96, 192, 384, 768, 1536, 3072, 3072};
    for (int period : slower) {
        command(IDC_PREVIOUS);
        EXPECT_EQ(dlg->m_animInterval, period);
        EXPECT_EQ(dlg->m_clock.IsRunning(), 1);
    }
    dlg->StopAnimation();
    EXPECT_EQ(dlg->m_clock.IsRunning(), 0);
    dlg->m_animInterval = 100;
    // The upper end depends on the interval before the press: 3072 stayed put above, yet 1600
    // still doubles to 3200.
    for (int period : {200, 400, 800, 1600, 3200, 3200}) {
        command(IDC_PREVIOUS);
        EXPECT_EQ(dlg->m_animInterval, period);
    }
}

TEST_F(AnimationTest, StartAndStopTwiceDoNothingMore)
{
    dlg->StartAnimation();
    const std::uint32_t id = dlg->m_clock.timerId();
    EXPECT_NE(id, 0u);
    dlg->StartAnimation();
    // An unchanged id shows that the running timer was kept and not replaced.
    EXPECT_EQ(dlg->m_clock.timerId(), id);
    dlg->StopAnimation();
    dlg->StopAnimation();
    EXPECT_EQ(dlg->m_animRunning, 0);
}

}  // namespace
