#pragma once
// Waiting while the calling thread's event loop runs: what other threads posted to it, its
// timers and its sockets are handled as they come, between two looks at the state awaited.
// Needs the application object (QCoreApplication or QApplication) of the test.

#include "tests/support/eventually.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace testsupport {

// Runs the calling thread's event loop for `span`, handling events as they come.
inline void pumpEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// As eventually, with the event loop turned for `step` before each look at `done()`.
template <typename Pred>
bool eventuallyPumping(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                       std::chrono::milliseconds step = std::chrono::milliseconds(5))
{
    return eventually(
        [&] {
            pumpEventsFor(step);
            return done();
        },
        timeout, std::chrono::milliseconds(0));
}

}  // namespace testsupport
