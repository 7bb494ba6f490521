#pragma once
// An event object: signalled or not; manual reset stays signalled until reset, auto reset lets
// one waiter through. Any thread.

#include <condition_variable>
#include <mutex>

namespace platform::thread {

class Event {
public:
    enum class Reset { manual, automatic };
    explicit Event(Reset reset = Reset::manual, bool signalled = false);

    void set();
    void reset();
    bool isSet() const;
    // Waits until signalled or `timeoutMs` passed (negative: no limit). True when signalled.
    bool wait(int timeoutMs = -1);

private:
    mutable std::mutex m_mutex;  // guards m_signalled
    std::condition_variable m_changed;
    const Reset m_reset;
    bool m_signalled;
};

}  // namespace platform::thread
