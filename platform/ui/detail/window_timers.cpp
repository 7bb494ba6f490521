#include "platform/ui/detail/window_timers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

#include <algorithm>

namespace platform::ui::detail {

namespace {

// What a window thread does without changing anything a tick reads: drawing, the pointer's
// hovering, Qt's own bookkeeping of its objects, and the ticks of other timers (the desktop's
// look at what changed only reads the window). Every other event may run a handler (a key, a
// click, a call from another thread or from the bus, a notice of the sound) and so wakes the
// parked timers.
bool changesNothing(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Timer:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::DeferredDelete: return true;
    default: return false;
    }
}

}  // namespace

WindowTimers::WindowTimers(std::function<void(int id)> tick) : m_tick(std::move(tick)) {}

WindowTimers::~WindowTimers()
{
    watchForEvents(false);
}

bool WindowTimers::start(int id, int ms)
{
    stop(id);
    const std::chrono::milliseconds period{std::max(ms, 1)};
    const int qtId = startTimer(period, Qt::CoarseTimer);
    if (qtId == 0) return false;
    m_timers[id] = Timer{qtId, period, Clock::now(), false};
    return true;
}

bool WindowTimers::stop(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    if (it->second.qtId != 0) killTimer(it->second.qtId);
    m_timers.erase(it);
    if (std::none_of(m_timers.begin(), m_timers.end(), [](const auto& t) { return t.second.qtId == 0; }))
        watchForEvents(false);
    return true;
}

void WindowTimers::park(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end() || it->second.qtId == 0) return;
    killTimer(it->second.qtId);
    it->second.qtId = 0;
    watchForEvents(true);
}

bool WindowTimers::isParked(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second.qtId == 0;
}

void WindowTimers::timerEvent(QTimerEvent* e)
{
    for (auto& [id, timer] : m_timers) {
        if (timer.qtId != e->timerId()) continue;
        timer.lastTick = Clock::now();
        if (timer.catchingUp) {
            killTimer(timer.qtId);
            timer.qtId = startTimer(timer.period, Qt::CoarseTimer);
            timer.catchingUp = false;
        }
        const int tickId = id;  // the handler may stop or start timers
        m_tick(tickId);
        return;
    }
    QObject::timerEvent(e);
}

bool WindowTimers::eventFilter(QObject*, QEvent* event)
{
    if (!changesNothing(*event)) unparkAll();
    return false;
}

void WindowTimers::unparkAll()
{
    const Clock::time_point now = Clock::now();
    for (auto& [id, timer] : m_timers) {
        if (timer.qtId != 0) continue;
        // The next beat after now, as if the timer had ticked all along.
        const auto since = now - timer.lastTick;
        const auto beats = since / timer.period + 1;
        const auto next = timer.lastTick + beats * timer.period;
        timer.lastTick = next - timer.period;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        timer.qtId = startTimer(std::max(wait, std::chrono::milliseconds(1)), Qt::PreciseTimer);
        timer.catchingUp = true;
    }
    watchForEvents(false);
}

void WindowTimers::watchForEvents(bool on)
{
    if (on == m_watching) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    m_watching = on;
    if (on)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
}

}  // namespace platform::ui::detail
