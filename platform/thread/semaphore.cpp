/*
 * Keeps a count between 0 and the maximum under one mutex. The wait calls take one when the count
 * is above 0, and release() adds to it and wakes waiters.
 */
#include "platform/thread/semaphore.h"

#include <algorithm>

namespace platform::thread {

// m_maximum is declared before m_count, so the clamp reads a finished value: (7, 5) starts at 5.
Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : m_maximum(std::max<std::int32_t>(maximum, 1)), m_count(std::clamp<std::int32_t>(initial, 0, m_maximum))
{
}

void Semaphore::wait()
{
    std::unique_lock lock(m_mutex);
    m_available.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool Semaphore::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_available.wait_for(lock, timeout, [this] { return m_count > 0; })) return false;
    --m_count;
    return true;
}

bool Semaphore::tryWait()
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0) return false;
    --m_count;
    return true;
}

bool Semaphore::release(std::int32_t count, std::int32_t* previous)
{
    {
        std::lock_guard lock(m_mutex);
        if (previous != nullptr) *previous = m_count;
        // Subtracting avoids the overflow that m_count + count could cause. With maximum 5 and 3
        // held, 2 is accepted and 3 refused.
        if (count < 1 || count > m_maximum - m_count) return false;
        m_count += count;
    }
    // Each count added can let one waiter through.
    if (count == 1)
        m_available.notify_one();
    else
        m_available.notify_all();
    return true;
}

std::int32_t Semaphore::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

}  // namespace platform::thread
