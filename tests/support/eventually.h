#pragma once
// The one way tests wait for a state that another thread or process reaches: `done` is asked
// again and again, with a short sleep between, until it answers true or the time is up. A test
// whose state comes through the event loop (posted calls, timers, D-Bus) waits with
// eventuallyPumping (tests/support/eventually_pumping.h), which turns the loop while it waits.

#include <chrono>
#include <thread>

namespace testsupport {

// True as soon as `done()` answers true; false when it still answers false after `timeout`.
template <typename Pred>
bool eventually(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

}  // namespace testsupport
