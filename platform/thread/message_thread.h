#pragma once
// A thread with its own message queue, and the registry that lets any thread post a message to
// another by its identifier. The wave services deliver their notices this way; the recording and
// playback threads of the sound pipeline are MessageThreads.
//
// Threads: post() may be called from any thread. The handlers run on the MessageThread's own
// thread, one message at a time, in the order the messages were posted.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::thread {

// Identifies a thread that has a message queue. 0 is never a valid identifier.
using ThreadId = std::uint32_t;

struct ThreadMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Posts a message to the queue of the thread `id`. Never blocks. False when no thread with that
// identifier has a queue (it never started, or it has ended).
bool postThreadMessage(ThreadId id, const ThreadMessage& message);

// The identifier of the calling thread: the one its MessageThread recorded, or a fresh non-zero
// identifier for any other thread (stable for that thread's life).
ThreadId currentThreadId();

// A thread running a message loop. Derive from it, override initInstance() and onMessage().
//
// Lifecycle (all on the owning thread, usually the window thread):
//   construct -> createThread() starts the thread, which runs initInstance() and then the loop
//   -> quit() asks the loop to end after the messages already queued -> join() waits for it.
// The destructor quits and joins if the thread still runs. A derived class must call
// quitAndJoin() in its own destructor, so that no handler runs while its members are destroyed.
class MessageThread {
public:
    MessageThread();
    virtual ~MessageThread();
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    // Starts the thread. Returns at once, possibly before initInstance() has run. False when the
    // thread could not be created or was already started.
    bool createThread();

    // Identifier of the thread once it has begun to run, else 0. The queue exists, and post()
    // succeeds, from the moment this is non-zero.
    ThreadId threadId() const;

    // Waits until the thread has recorded its identifier (or ended). Returns threadId().
    ThreadId waitUntilRunning() const;

    // Ends the loop after the messages already queued have been handled, then waits for the
    // thread. Safe to call twice and from the destructor; must not be called on the thread itself.
    void quitAndJoin();

    // True when called on this object's own thread.
    bool isCurrentThread() const;

protected:
    // Runs first on the new thread. Return false to end the thread without running the loop.
    virtual bool initInstance() { return true; }
    // Runs for each message, on the thread.
    virtual void onMessage(const ThreadMessage& message) = 0;
    // Runs last on the thread, after the loop ended (also when initInstance() returned false).
    virtual void exitInstance() {}

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs `fn` on the thread `id` after the messages already queued there. False when no such
// queue exists. Used by services that must call back on a given thread.
bool postToThread(ThreadId id, std::function<void()> fn);

}  // namespace platform::thread
