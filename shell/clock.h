#pragma once
// The clock of the picture animation: a periodic timer whose every tick goes to the main window.
//
// Threads: Run, Kill and IsRunning on the window thread; ClockProc and Tick on the timer's own
// thread. Kill waits for a tick in progress; a tick never waits for the window thread (the
// pictures it shows and hides are posted), so that wait always ends.

#include "platform/thread/event.h"

#include <atomic>
#include <cstdint>

// What the clock ticks for: the main window, whose AnimationStep switches the pictures. Called on
// the timer's thread; it must not wait for the window thread.
class CClockOwner {
public:
    virtual void AnimationStep(std::uint32_t timerId) = 0;

protected:
    ~CClockOwner() = default;
};

class CClock {
public:
    explicit CClock(std::uint32_t periodMs);
    ~CClock();
    CClock(const CClock&) = delete;
    CClock& operator=(const CClock&) = delete;

    void SetOwner(CClockOwner* owner) { m_owner = owner; }
    void SetPeriod(std::uint32_t periodMs) { m_period = periodMs; }
    void Run();
    void Kill();
    int IsRunning() const { return m_running; }

    static void ClockProc(std::uint32_t timerId, std::uint32_t msg, std::uintptr_t user, std::uintptr_t p1,
                          std::uintptr_t p2);
    void Tick(std::uint32_t timerId);

    std::uint32_t timerId() const { return m_timerId; }
    std::uint32_t period() const { return m_period; }

private:
    int m_active = 0;
    std::atomic<std::uint32_t> m_timerId{0};  // written on the window thread, read by ticks
    std::uint32_t m_period;
    platform::thread::Event m_hEvent{platform::thread::Event::Reset::manual, false};
    int m_running = 0;
    CClockOwner* m_owner = nullptr;  // set before Run; ticks read it
    std::uint32_t m_startTick = 0;
    int m_periodic = 1;
    std::uint32_t m_resolution = 10;
};
