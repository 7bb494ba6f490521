/*
 * Holds a flag under a mutex: set() raises it and wakes waiters, and wait() sleeps until it is up,
 * returning at once if it already is.
 */
#include "platform/thread/event.h"

#include <chrono>

namespace platform::thread {

Event::Event(Reset reset, bool signalled) : m_reset(reset), m_signalled(signalled) {}

void Event::set()
{
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    if (m_reset == Reset::manual)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void Event::reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool Event::isSet() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

bool Event::wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_signalled; };
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    // Cleared under the same lock that saw it raised, so no second waiter passes on one set().
    if (m_reset == Reset::automatic) m_signalled = false;
    return true;
}

}  // namespace platform::thread
