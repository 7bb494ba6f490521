#include "platform/ui/window_thread.h"

#include "platform/ui/detail/guarded_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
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

// The caller of runOnWindowThread waits on this, not on Qt's blocking call, whose semaphore the
// thread checker cannot see: it would take the window thread's last touch of the call for a
// race with the caller's return. Told once the call has run, or has been dropped unrun (the
// application went first): the queued call owns a Release, and its end is the signal.
struct WaitedCall {
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;  // guarded by lock
};

class Release {
public:
    explicit Release(std::shared_ptr<WaitedCall> call) : m_call(std::move(call)) {}
    Release(Release&& other) noexcept = default;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    Release& operator=(Release&&) = delete;
    ~Release()
    {
        if (!m_call) return;
        {
            const std::lock_guard<std::mutex> hold(m_call->lock);
            m_call->over = true;
        }
        m_call->ended.notify_all();
    }

private:
    std::shared_ptr<WaitedCall> m_call;
};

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
    auto call = std::make_shared<WaitedCall>();
    {
        // Queued under the posted work's lock, ordered with it as a queued call is in Qt's queue.
        const std::lock_guard<std::mutex> lock(postedLock);
        QMetaObject::invokeMethod(
            app,
            [&fn, release = Release(call)]() mutable {
                detail::runShowingErrors(fn);
                Release done(std::move(release));
            },
            Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> wait(call->lock);
    call->ended.wait(wait, [&] { return call->over; });
}

}  // namespace platform::ui
