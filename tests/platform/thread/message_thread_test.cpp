/*
 * Runs real message threads through a recording subclass and checks what the base class promises
 * about start, delivery and shutdown. The tests start a thread, wait for its id, post to that id
 * from outside, and call quitAndJoin before they read what was recorded. That join is what makes
 * the final checks deterministic, since every accepted post has been handled by the time it
 * returns. Failed posts, a failed init and the ids themselves are covered too.
 */
#include "platform/thread/message_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::thread::currentThreadId;
using platform::thread::MessageThread;
using platform::thread::postThreadMessage;
using platform::thread::postToThread;
using platform::thread::ThreadId;
using platform::thread::ThreadMessage;

// Records every message it handles, and where it handled it.
class Recorder : public MessageThread {
public:
    explicit Recorder(bool initResult = true) : m_initResult(initResult) {}
    // Joins here rather than leaving it to the base class: the running thread calls this class's
    // overrides and uses its members, and both are gone once this destructor has finished.
    ~Recorder() override { quitAndJoin(); }

    std::vector<ThreadMessage> messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The flags and the id are atomics, so they can be read from the test thread without the
    // mutex, which guards only the message list.
    bool allOnOwnThread() const { return m_allOnOwnThread; }
    ThreadId idSeenInInit() const { return m_idSeenInInit; }
    bool exited() const { return m_exited; }

protected:
    bool initInstance() override
    {
        // Taken on the new thread, so the first test can compare it with the id that
        // waitUntilRunning gave to the starter.
        m_idSeenInInit = currentThreadId();
        // Messages posted while this runs must wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_initResult;
    }
    void onMessage(const ThreadMessage& message) override
    {
        // One message handled on a foreign thread clears the flag for good; nothing sets it back
        // to true.
        if (!isCurrentThread()) m_allOnOwnThread = false;
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
    }
    void exitInstance() override { m_exited = true; }

private:
    const bool m_initResult;
    mutable std::mutex m_mutex;
    std::vector<ThreadMessage> m_messages;
    std::atomic<bool> m_allOnOwnThread{true};
    std::atomic<ThreadId> m_idSeenInInit{0};
    std::atomic<bool> m_exited{false};
};

TEST(MessageThread, DeliversEveryPostInOrderPerPosterBeforeQuitAndJoinReturns)
{
    Recorder recorder;
    ASSERT_TRUE(recorder.createThread());
    EXPECT_FALSE(recorder.createThread()) << "a second start is refused";
    const ThreadId id = recorder.waitUntilRunning();
    ASSERT_NE(id, 0u);

    constexpr int kPosters = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([id, p] {
            // The message number carries the poster and wParam its running index, so the order can
            // be checked for each poster although the four streams interleave.
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(postThreadMessage(id, {std::uint32_t(p), std::uintptr_t(i), 0}));
        });
    }
    for (auto& t : posters)
        t.join();
    // A function posted last runs last, on the thread.
    std::atomic<bool> ranOnThread{false};
    // The lambda refers to locals of this test, which is sound because quitAndJoin runs it before
    // they go out of scope.
    ASSERT_TRUE(postToThread(id, [&] { ranOnThread = recorder.isCurrentThread(); }));
    recorder.quitAndJoin();

    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), std::size_t(kPosters * kEach));
    // Holds the index expected next from each poster: after 0 and 1 from poster 2, next[2] is 2,
    // and a lost, repeated or swapped message fails the comparison.
    std::vector<int> next(kPosters, 0);
    for (const auto& m : messages) {
        ASSERT_LT(m.message, std::uint32_t(kPosters));
        ASSERT_EQ(m.wParam, std::uintptr_t(next[m.message])) << "poster " << m.message << " out of order";
        ++next[m.message];
    }
    EXPECT_EQ(recorder.idSeenInInit(), id);
    EXPECT_TRUE(recorder.allOnOwnThread());
    EXPECT_TRUE(ranOnThread);
    EXPECT_TRUE(recorder.exited());
}

TEST(MessageThread, PostsToUnknownOrEndedThreadsFail)
{
    EXPECT_FALSE(postThreadMessage(0, {1, 0, 0}));
    EXPECT_FALSE(postThreadMessage(0x7FFFFFF0u, {1, 0, 0}));
    EXPECT_FALSE(postThreadMessage(currentThreadId(), {1, 0, 0})) << "this thread has no queue";

    Recorder recorder;
    EXPECT_EQ(recorder.threadId(), 0u);
    EXPECT_EQ(recorder.waitUntilRunning(), 0u) << "not started: nothing to wait for";
    ASSERT_TRUE(recorder.createThread());
    const ThreadId id = recorder.waitUntilRunning();
    EXPECT_TRUE(postThreadMessage(id, {7, 0, 0}));
    recorder.quitAndJoin();
    recorder.quitAndJoin();  // twice is harmless
    EXPECT_FALSE(postThreadMessage(id, {8, 0, 0}));
    EXPECT_FALSE(postToThread(id, [] {}));
    // Only message 7 was accepted: it was posted before the quit and still handled, while 8 came
    // after the join and was refused.
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].message, 7u);
}

TEST(MessageThread, FailedInitEndsTheThreadWithoutItsLoop)
{
    Recorder recorder(false);
    ASSERT_TRUE(recorder.createThread());
    const ThreadId id = recorder.waitUntilRunning();
    ASSERT_NE(id, 0u);
    postThreadMessage(id, {1, 0, 0});  // may land before init ends; never handled
    recorder.quitAndJoin();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(recorder.exited());
    EXPECT_FALSE(postThreadMessage(id, {2, 0, 0}));
}

TEST(MessageThread, IdentifiersAreStablePerThreadAndDistinct)
{
    const ThreadId mine = currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(currentThreadId(), mine);
    ThreadId other = 0;
    // The join comes before other is read, so the plain variable needs no lock.
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);

    Recorder a, b;
    ASSERT_TRUE(a.createThread());
    ASSERT_TRUE(b.createThread());
    EXPECT_NE(a.waitUntilRunning(), b.waitUntilRunning());
    EXPECT_FALSE(a.isCurrentThread());
}

}  // namespace
