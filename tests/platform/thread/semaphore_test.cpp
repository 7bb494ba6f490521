/*
 * Checks a counting semaphore by its count: what waits take, what releases add and report back,
 * and which calls are refused. Three of the tests run on one thread; the last blocks four threads
 * on one semaphore and counts those that get through.
 */
#include "platform/thread/semaphore.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::thread::Semaphore;
using namespace std::chrono_literals;

TEST(Semaphore, CountsBetweenInitialAndMaximum)
{
    Semaphore s(2, 3);
    EXPECT_EQ(s.count(), 2);
    EXPECT_TRUE(s.tryWait());
    EXPECT_TRUE(s.tryWait());
    EXPECT_FALSE(s.tryWait());

    std::int32_t previous = -1;
    EXPECT_TRUE(s.release(3, &previous));
    EXPECT_EQ(previous, 0);
    // Past the maximum: refused, count unchanged.
    EXPECT_FALSE(s.release(1, &previous));
    // The call before left 0 here, so the refused release itself must have reported the current
    // count.
    EXPECT_EQ(previous, 3);
    EXPECT_EQ(s.count(), 3);
    EXPECT_FALSE(s.release(0));
}

TEST(Semaphore, OutOfRangeConstructionIsClamped)
{
    Semaphore s(50, 10);
    EXPECT_EQ(s.count(), 10);
    EXPECT_EQ(s.maximum(), 10);
    // The initial count rises to 0 and the maximum to 1.
    Semaphore t(-1, 0);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.maximum(), 1);
}

TEST(Semaphore, WaitForTimesOutWithoutTakingACount)
{
    Semaphore s(0, 1);
    EXPECT_FALSE(s.waitFor(20ms));
    EXPECT_TRUE(s.release());
    EXPECT_TRUE(s.waitFor(20ms));
    EXPECT_EQ(s.count(), 0);
}

TEST(Semaphore, OneReleaseLetsExactlyOneWaiterThrough)
{
    Semaphore s(0, 100);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            s.wait();
            ++through;
        });

    s.release();
    // Wait until one waiter passed; the others must still be blocked afterwards.
    testsupport::eventually([&] { return through.load() != 0; }, 1s, 2ms);
    EXPECT_EQ(through.load(), 1);
    // A wrongly released second waiter gets time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(through.load(), 1);
    EXPECT_EQ(s.count(), 0);

    // Three waiters are still blocked; without these counts the joins would never return.
    s.release(3);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(through.load(), 4);
    EXPECT_EQ(s.count(), 0);
}
