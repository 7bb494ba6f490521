// A self-pipe: the signal handler only writes one byte (async-signal-safe); a socket notifier of
// the window thread reads it and calls the handler there. The handler also posts a semaphore
// (async-signal-safe too) that wakes the last-resort thread, which needs no loop to run.

#include "platform/ui/end_signals.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/guarded_call.h"
#include "platform/ui/detail/modal_runs.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace platform::ui {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_writeEnd = -1;  // written by the signal handler only

// The last resort: its thread waits on g_signalled; g_finish is what it runs (under g_finishLock).
sem_t g_signalled;
std::once_flag g_semaphoreMade;
std::once_flag g_lastResortStarted;

void makeSemaphore()
{
    std::call_once(g_semaphoreMade, [] { ::sem_init(&g_signalled, 0, 0); });
}
std::mutex g_finishLock;
std::function<void()> g_finish;

extern "C" void onSignal(int signo)
{
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    // A full pipe already holds a wake-up for the handler: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(g_writeEnd, &byte, 1);
    ::sem_post(&g_signalled);
    errno = saved;
}

// Runs for the life of the process. A program that ends by itself in time never comes back
// from the sleep: the process is gone.
void lastResort()
{
    while (::sem_wait(&g_signalled) != 0 && errno == EINTR) {}
    std::this_thread::sleep_for(std::chrono::milliseconds(kLastResortMs));
    {
        const std::lock_guard<std::mutex> lock(g_finishLock);
        if (!g_finish) return;
        platform::traceWarning("end signals: the window did not end the program in %d ms; it ends here", kLastResortMs);
        g_finish();
    }
    std::fflush(nullptr);
    ::_exit(0);
}

class SignalWatch {
public:
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        m_readEnd = fds[0];
        g_writeEnd = fds[1];
        m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { deliver(); });
        return true;
    }

    std::function<void()> handler;

private:
    void deliver()
    {
        char bytes[64];
        ssize_t n = 0;
        int count = 0;
        while ((n = ::read(m_readEnd, bytes, sizeof bytes)) > 0)
            count += static_cast<int>(n);
        if (count == 0 || !handler) return;
        for (int i = 0; i < count && handler; ++i) {
            const std::function<void()> call = handler;  // the handler may replace itself
            detail::runShowingErrors(call);
        }
        // The handler has finished what the program was writing; a box or dialog open now
        // would hold the program until someone answers it, and nobody may be there to.
        detail::endModalRuns();
    }

    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Lives until the process ends: a signal may come at any moment of the shutdown.
SignalWatch* watch()
{
    static SignalWatch* w = [] {
        auto* created = new SignalWatch;
        if (!created->open()) {
            platform::traceWarning("end signals: no pipe for them (%s); they keep their default action",
                                   std::strerror(errno));
            delete created;
            return static_cast<SignalWatch*>(nullptr);
        }
        return created;
    }();
    return w;
}

void setActions(bool ours)
{
    makeSemaphore();  // before the handler that posts it can run
    struct sigaction action {};
    action.sa_handler = ours ? &onSignal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : kEndSignals)
        ::sigaction(signo, &action, nullptr);
}

}  // namespace

void onEndSignals(std::function<void()> handler)
{
    if (!handler) {
        setActions(false);
        if (SignalWatch* w = watch()) w->handler = nullptr;
        detail::resumeModalRuns();
        return;
    }
    SignalWatch* w = watch();
    if (w == nullptr) return;  // the default actions stay
    w->handler = std::move(handler);
    setActions(true);
}

void onUnansweredEndSignals(std::function<void()> finish)
{
    makeSemaphore();
    std::call_once(g_lastResortStarted, [] { std::thread(lastResort).detach(); });
    const std::lock_guard<std::mutex> lock(g_finishLock);
    g_finish = std::move(finish);
}

}  // namespace platform::ui
