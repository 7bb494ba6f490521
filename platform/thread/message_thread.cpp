// MessageThread, its queue and the registry of queues by thread identifier.
//
// Locks: g_registryMutex guards the map from identifier to queue; each Queue's mutex guards its
// items and its closed flag. No lock is held while a handler runs.

#include "platform/thread/message_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

namespace platform::thread {
namespace {

struct QuitMarker {};
using Item = std::variant<ThreadMessage, std::function<void()>, QuitMarker>;

// The queue of one MessageThread. Shared by the registry (posters) and the thread (reader).
struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Item> items;  // guarded by mutex
    bool closed = false;     // guarded by mutex; true once quit was asked: no more posts

    bool push(Item item, bool quit = false)
    {
        {
            std::lock_guard lock(mutex);
            if (closed) return false;
            items.push_back(std::move(item));
            if (quit) closed = true;
        }
        ready.notify_one();
        return true;
    }

    Item pop()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !items.empty(); });
        Item item = std::move(items.front());
        items.pop_front();
        return item;
    }
};

std::mutex g_registryMutex;
std::map<ThreadId, std::shared_ptr<Queue>> g_registry;  // guarded by g_registryMutex
std::atomic<ThreadId> g_nextId{1};
thread_local ThreadId t_currentId = 0;

std::shared_ptr<Queue> findQueue(ThreadId id)
{
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(id);
    return it == g_registry.end() ? nullptr : it->second;
}

}  // namespace

ThreadId currentThreadId()
{
    if (t_currentId == 0) t_currentId = g_nextId.fetch_add(1, std::memory_order_relaxed);
    return t_currentId;
}

bool postThreadMessage(ThreadId id, const ThreadMessage& message)
{
    auto queue = findQueue(id);
    return queue && queue->push(message);
}

bool postToThread(ThreadId id, std::function<void()> fn)
{
    if (!fn) return false;
    auto queue = findQueue(id);
    return queue && queue->push(std::move(fn));
}

struct MessageThread::State {
    std::thread thread;  // touched only by the owning thread
    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    mutable std::mutex mutex;  // guards id and ended
    mutable std::condition_variable changed;
    ThreadId id = 0;
    bool ended = false;
    bool started = false;  // owning thread only
};

MessageThread::MessageThread() : m_state(std::make_unique<State>()) {}

MessageThread::~MessageThread()
{
    quitAndJoin();
}

bool MessageThread::createThread()
{
    State& s = *m_state;
    if (s.started) return false;
    try {
        s.thread = std::thread([this, &s] {
            const ThreadId id = currentThreadId();
            {
                std::lock_guard lock(g_registryMutex);
                g_registry[id] = s.queue;
            }
            {
                std::lock_guard lock(s.mutex);
                s.id = id;
            }
            s.changed.notify_all();

            if (initInstance()) {
                for (;;) {
                    Item item = s.queue->pop();
                    if (std::holds_alternative<QuitMarker>(item)) break;
                    if (auto* message = std::get_if<ThreadMessage>(&item)) {
                        onMessage(*message);
                    } else {
                        std::get<std::function<void()>>(item)();
                    }
                }
            }
            {
                std::lock_guard lock(g_registryMutex);
                g_registry.erase(id);
            }
            {
                // Whatever was posted and not handled (after a failed initInstance) is dropped.
                std::lock_guard lock(s.queue->mutex);
                s.queue->closed = true;
                s.queue->items.clear();
            }
            exitInstance();
            {
                std::lock_guard lock(s.mutex);
                s.ended = true;
            }
            s.changed.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    s.started = true;
    return true;
}

ThreadId MessageThread::threadId() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->id;
}

ThreadId MessageThread::waitUntilRunning() const
{
    State& s = *m_state;
    if (!s.started) return 0;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.id != 0 || s.ended; });
    return s.id;
}

void MessageThread::quitAndJoin()
{
    State& s = *m_state;
    if (!s.started || !s.thread.joinable()) return;
    if (isCurrentThread()) {
        // Joining itself would never return: only ask the loop to end.
        s.queue->push(QuitMarker{}, true);
        return;
    }
    s.queue->push(QuitMarker{}, true);
    s.thread.join();
}

bool MessageThread::isCurrentThread() const
{
    const ThreadId id = threadId();
    return id != 0 && t_currentId == id;
}

}  // namespace platform::thread
