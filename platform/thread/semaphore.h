#pragma once
// A counting semaphore with an initial and a maximum count.
//
// Threads: every call may be made from any thread. wait() blocks the caller until the count is
// above 0; release() never blocks.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::thread {

class Semaphore {
public:
    // 0 <= initial <= maximum, maximum >= 1; other values are clamped into that range.
    Semaphore(std::int32_t initial, std::int32_t maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one count, waiting as long as it takes.
    void wait();
    // Takes one count, waiting at most `timeout`. False when the time ran out (no count taken).
    bool waitFor(std::chrono::milliseconds timeout);
    // Takes one count only if one is there at once.
    bool tryWait();

    // Adds `count` (>= 1). False, and the count unchanged, when it would pass the maximum or
    // `count` is below 1. `previous`, when given, receives the count before the call.
    bool release(std::int32_t count = 1, std::int32_t* previous = nullptr);

    std::int32_t count() const;
    std::int32_t maximum() const { return m_maximum; }

private:
    const std::int32_t m_maximum;
    mutable std::mutex m_mutex;  // guards m_count
    std::condition_variable m_available;
    std::int32_t m_count;
};

}  // namespace platform::thread
