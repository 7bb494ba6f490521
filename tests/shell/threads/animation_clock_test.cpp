// The animation on its real clock: ticks from the clock's own thread post the pictures to the
// window thread. Run under ThreadSanitizer in CI.

#include "../shell_fixture.h"

#include "shell/clock.h"
#include "tests/support/eventually.h"
#include "tests/support/eventually_pumping.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::ui;

namespace {

using AnimationClockTest = MainWindowTest;

// The clock's ticks come from its own thread; the pictures they show and hide are posted to the
// window thread. Run at the fastest pace, stopped and started in a loop, then the window is
// destroyed while it runs.
TEST_F(AnimationClockTest, RealClockStartsStopsAndDiesWithTheWindow)
{
    dlg->m_animInterval = 12;
    for (int i = 0; i < 50; ++i) {
        dlg->StartAnimation();
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 5 == 0 ? 30 : 1));
        QApplication::processEvents();
        dlg->StopAnimation();
    }
    const int before = CPlyraDlg::AnimationCounter();
    dlg->StartAnimation();
    testsupport::eventuallyPumping([&] { return CPlyraDlg::AnimationCounter() != before; }, std::chrono::seconds(10));
    EXPECT_NE(CPlyraDlg::AnimationCounter(), before);
    dlg.reset();  // destroyed while the clock runs
    QApplication::processEvents();
}

// The clock on its own, with an owner that counts: every tick reaches the owner, none after
// Kill has returned, and the clock runs again after a kill.
struct CountingOwner : CClockOwner {
    std::atomic<int> ticks{0};
    void AnimationStep(std::uint32_t) override { ++ticks; }
};

TEST(Clock, EveryTickReachesItsOwnerAndNoneAfterKill)
{
    CountingOwner owner;
    CClock clock(5);
    clock.SetOwner(&owner);
    for (int round = 0; round < 2; ++round) {
        const int before = owner.ticks;
        clock.Run();
        EXPECT_TRUE(clock.IsRunning());
        ASSERT_TRUE(testsupport::eventually([&] { return owner.ticks >= before + 3; }));
        clock.Kill();
        EXPECT_FALSE(clock.IsRunning());
        const int atKill = owner.ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // six periods
        EXPECT_EQ(owner.ticks, atKill) << "a tick after Kill returned";
    }
}

}  // namespace
