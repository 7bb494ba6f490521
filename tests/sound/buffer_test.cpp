/*
 * Checks who releases a sound buffer's block and how a blocking pointer queue hands items between
 * threads. A CBuffer either allocates its block, with a flag that says whether it also frees it,
 * or wraps memory that stays the caller's. CPtrFifo carries bare pointers in order, makes Get wait
 * until something was put, and leaves the items to their owners. Several checks have no assertion
 * of their own and rely on a sanitizer to stop the run.
 */
#include "sound/Buffer.h"
#include "sound/PtrFifo.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Ownership faults here show up as a leak or a double release in the sanitizer builds.
TEST(Buffer, OwnershipFollowsTheFlag)
{
    char* kept = nullptr;
    {
        CBuffer handedOver(2000, false);
        ASSERT_NE(handedOver.m_data, nullptr);
        EXPECT_EQ(handedOver.m_length, 2000);
        EXPECT_FALSE(handedOver.m_ownsData);
        kept = handedOver.m_data;
    }
    // Writing the last of the 2000 bytes shows both that the destructor left the block alone and
    // that it has its full length.
    kept[1999] = 1;  // still allocated: whoever took it releases it
    delete[] kept;

    CBuffer owning(16, true);
    EXPECT_TRUE(owning.m_ownsData);
    ASSERT_NE(owning.m_data, nullptr);
    owning.Erase();
}

TEST(Buffer, WrappingNeverOwns)
{
    char block[10];
    std::memset(block, 0xAA, sizeof block);
    {
        CBuffer wrapped(block, 6);
        EXPECT_EQ(wrapped.m_data, block);
        EXPECT_EQ(wrapped.m_length, 6);
        EXPECT_FALSE(wrapped.m_ownsData);
        wrapped.Erase();
    }
    // The block is longer than the wrapped part: Erase must zero bytes 0 to 5 and leave 6 to 9 at
    // 0xAA. The cast is needed because 0xAA in a signed char compares as negative.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<unsigned char>(block[i]), i < 6 ? 0 : 0xAA) << i;

    // A null block takes length 0 whatever was asked for, so Erase has nothing to touch.
    CBuffer none(nullptr, 500);
    EXPECT_EQ(none.m_data, nullptr);
    EXPECT_EQ(none.m_length, 0);
    none.Erase();
}

TEST(Buffer, NoBlockForSizesThatCannotBeAllocated)
{
    for (std::int32_t size : {0, -1, -2000}) {
        CBuffer b(size, true);
        EXPECT_EQ(b.m_data, nullptr) << size;
        EXPECT_EQ(b.m_length, 0) << size;
    }
}

TEST(PtrFifo, ItemsComeOutInTheOrderPut)
{
    int items[5];
    CPtrFifo fifo;
    for (int& i : items)
        fifo.Put(&i);
    for (int& i : items)
        EXPECT_EQ(fifo.Get(), &i);
    EXPECT_TRUE(fifo.isEmpty());
}

TEST(PtrFifo, OnePutWakesExactlyOneGet)
{
    CPtrFifo fifo;
    std::atomic<int> woken{0};
    std::vector<void*> got(2, nullptr);
    std::vector<std::thread> consumers;
    for (int c = 0; c < 2; ++c)
        consumers.emplace_back([&, c] {
            // Each consumer writes its own slot of a vector sized beforehand, and the slots are
            // read after the joins, so no lock is needed.
            got[c] = fifo.Get();
            ++woken;
        });
    std::this_thread::sleep_for(20ms);  // both are waiting (nothing is there to take)
    EXPECT_EQ(woken.load(), 0);

    int first = 1, second = 2;
    fifo.Put(&first);
    testsupport::eventually([&] { return woken.load() != 0; }, 1s, 2ms);
    // The extra wait gives a wrongly woken second consumer time to show itself before the count is
    // compared with 1.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(woken.load(), 1);

    // The second item releases the consumer still waiting; without it the joins would never
    // return.
    fifo.Put(&second);
    for (auto& t : consumers)
        t.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_TRUE((got[0] == &first && got[1] == &second) || (got[0] == &second && got[1] == &first));
}

TEST(PtrFifo, ItemsPastTheCountLimitCanStillBeTaken)
{
    // Five puts go past the counting limit; they must neither lose an item nor leave a later Get
    // waiting.
    constexpr int n = CPtrFifo::kMaxCounted + 5;
    std::vector<int> items(n);
    CPtrFifo fifo;
    for (int& i : items)
        fifo.Put(&i);
    for (int& i : items)
        ASSERT_EQ(fifo.Get(), &i);
    EXPECT_TRUE(fifo.isEmpty());
}

TEST(PtrFifo, DestroyingItFreesNoItem)
{
    // Stack items: freeing one would be caught at once.
    int a = 0, b = 0;
    {
        CPtrFifo fifo;
        fifo.Put(&a);
        fifo.Put(&b);
    }
}
