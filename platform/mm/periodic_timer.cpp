#include "platform/mm/periodic_timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::mm {

namespace {

using Clock = std::chrono::steady_clock;

// One timer: its thread sleeps to the next tick and runs the callback. `mutex` guards
// `cancelled` and `inCallback`; `changed` wakes the thread for a kill and the killer when a
// callback ends.
struct Timer {
    std::uint32_t id = 0;
    std::chrono::milliseconds period{0};
    TimerCallback callback = nullptr;
    std::uintptr_t user = 0;
    bool periodic = true;

    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool inCallback = false;
    std::thread::id threadId;
    std::thread thread;

    ~Timer()
    {
        // A timer nobody killed (or a one-shot that ended) is released by its own thread last.
        if (thread.joinable()) thread.detach();
    }
};

std::mutex g_mutex;  // guards g_timers and g_nextId
std::map<std::uint32_t, std::shared_ptr<Timer>> g_timers;
std::uint32_t g_nextId = 1;

void run(const std::shared_ptr<Timer>& t)
{
    Clock::time_point next = Clock::now() + t->period;
    std::unique_lock lock(t->mutex);
    for (;;) {
        if (t->changed.wait_until(lock, next, [&] { return t->cancelled; })) return;
        t->inCallback = true;
        lock.unlock();
        t->callback(t->id, 0, t->user, 0, 0);
        lock.lock();
        t->inCallback = false;
        t->changed.notify_all();
        if (!t->periodic || t->cancelled) return;
        const Clock::time_point now = Clock::now();
        next += t->period;
        if (next <= now)  // came late: keep to the grid, skip the missed ticks
            next += t->period * ((now - next) / t->period + 1);
    }
}

}  // namespace

std::uint32_t timeSetEvent(std::uint32_t periodMs, std::uint32_t, TimerCallback callback, std::uintptr_t user,
                           std::uint32_t flags)
{
    if (periodMs == 0 || periodMs > 1000000 || callback == nullptr) return 0;
    auto t = std::make_shared<Timer>();
    t->period = std::chrono::milliseconds(periodMs);
    t->callback = callback;
    t->user = user;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    {
        std::lock_guard lock(g_mutex);
        t->id = g_nextId++;
        if (g_nextId == 0) g_nextId = 1;
        g_timers[t->id] = t;
    }
    // The thread starts after the timer is registered, so a kill from its first callback finds it.
    std::lock_guard lock(t->mutex);
    try {
        t->thread = std::thread([t] { run(t); });
    } catch (const std::system_error&) {
        std::lock_guard registry(g_mutex);
        g_timers.erase(t->id);
        return 0;
    }
    t->threadId = t->thread.get_id();
    return t->id;
}

MMRESULT timeKillEvent(std::uint32_t timerId)
{
    std::shared_ptr<Timer> t;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_timers.find(timerId);
        if (it == g_timers.end()) return TIMERR_NOCANDO;
        t = it->second;
        g_timers.erase(it);
    }
    std::unique_lock lock(t->mutex);
    t->cancelled = true;
    t->changed.notify_all();
    if (std::this_thread::get_id() == t->threadId) {
        // Killed from its own callback: nothing more will start; the thread ends by itself.
        lock.unlock();
        t->thread.detach();
        return MMSYSERR_NOERROR;
    }
    lock.unlock();
    t->thread.join();
    return MMSYSERR_NOERROR;
}

std::uint32_t timeGetTime()
{
    static const Clock::time_point start = Clock::now();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace platform::mm
