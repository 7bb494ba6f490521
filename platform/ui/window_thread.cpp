#include "platform/ui/window_thread.h"

#include "platform/ui/detail/guarded_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace platform::ui {

namespace {

// Work posted from other threads waits here under a standard mutex, and Qt's queued call only
// says "run the next one". Qt's own queue is locked where the thread checker cannot see it, so a
// function handed through it would look unsynchronised; this lock it sees, and the order is the
// same first-in first-out.
std::mutex postedLock;
std::deque<std::function<void()>> posted;

void runNextPosted()
{
    std::function<void()> fn;
    {
        const std::lock_guard<std::mutex> lock(postedLock);
        if (posted.empty()) return;
        fn = std::move(posted.front());
        posted.pop_front();
    }
    detail::runShowingErrors(fn);
}

}  // namespace

bool isWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void postToWindowThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // Queued under the lock, so that the call Qt allocates is ordered before its run as well.
    const std::lock_guard<std::mutex> lock(postedLock);
    posted.push_back(std::move(fn));
    QMetaObject::invokeMethod(
        app, [] { runNextPosted(); }, Qt::QueuedConnection);
}

void runOnWindowThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&fn] { detail::runShowingErrors(fn); }, Qt::BlockingQueuedConnection);
}

}  // namespace platform::ui
