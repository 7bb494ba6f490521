// The periodic timer on real time: its pace, its end, and a kill from inside its own callback.

#include "platform/mm/periodic_timer.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::mm;
using namespace std::chrono_literals;

namespace {

// Shared between the test and the timer callback. Ticks arrive while the test thread sleeps, so
// the fields are atomic.
struct Counter {
    std::atomic<int> ticks{0};
    std::atomic<std::uint32_t> killSelfAt{0};
    std::atomic<std::uint32_t> id{0};
    std::atomic<bool> killedItself{false};  // set last by the callback that killed its timer
};

// The user value carries the address of a Counter, which therefore has to outlive the timer.
void countTick(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t)
{
    auto* c = reinterpret_cast<Counter*>(user);
    const int n = ++c->ticks;
    // 0 means the timer is not to kill itself; otherwise the kill comes on exactly that tick.
    if (c->killSelfAt != 0 && static_cast<std::uint32_t>(n) == c->killSelfAt) {
        timeKillEvent(c->id);
        // The release store pairs with the acquire load in the waiting test: whoever sees true
        // knows that the kill call has returned.
        c->killedItself.store(true, std::memory_order_release);
    }
}

TEST(PeriodicTimer, TicksAtItsPeriodAndNeverAfterKill)
{
    Counter c;
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t id = timeSetEvent(100, 10, countTick, reinterpret_cast<std::uintptr_t>(&c), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const int atKill = c.ticks;
    // Never more than the period allows in the time it ran (late ticks are skipped, not caught
    // up), whatever the machine's load; and more than one, however loaded (10 on an idle one).
    EXPECT_LE(atKill, elapsed / 100ms) << "in "
                                       << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
                                       << " ms";
    EXPECT_GE(atKill, 2);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(c.ticks, atKill);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

TEST(PeriodicTimer, KillFromItsOwnCallbackStopsIt)
{
    Counter c;
    c.killSelfAt = 3;
    c.id = timeSetEvent(10, 10, countTick, reinterpret_cast<std::uintptr_t>(&c), TIME_PERIODIC);
    ASSERT_NE(c.id, 0u);
    testsupport::eventually([&] { return c.killedItself.load(std::memory_order_acquire); }, 5s, 10ms);
    ASSERT_TRUE(c.killedItself.load(std::memory_order_acquire));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(c.ticks, 3);
}

TEST(PeriodicTimer, OneShotFiresOnceAndRefusalsGiveZero)
{
    Counter c;
    const std::uint32_t id = timeSetEvent(20, 10, countTick, reinterpret_cast<std::uintptr_t>(&c), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    testsupport::eventually([&] { return c.ticks != 0; }, 5s, 10ms);
    std::this_thread::sleep_for(100ms);  // five periods more
    EXPECT_EQ(c.ticks, 1);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    EXPECT_EQ(timeSetEvent(0, 10, countTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 10, nullptr, 0, TIME_PERIODIC), 0u);
}

TEST(PeriodicTimer, StartAndKillInALoop)
{
    Counter c;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t id = timeSetEvent(1, 1, countTick, reinterpret_cast<std::uintptr_t>(&c), TIME_PERIODIC);
        ASSERT_NE(id, 0u);
        // Two of three rounds kill the timer right after its start; the third gives the 1 ms timer
        // time to tick first, so both moments are covered.
        if (i % 3 == 0) std::this_thread::sleep_for(2ms);
        timeKillEvent(id);
    }
    // The 200 timers share one counter, so a single survivor would move it during the sleep below.
    const int after = c.ticks;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(c.ticks, after);
}

}  // namespace
