#pragma once
// A window's timers: each of our ids ticks every period until it is stopped. A timer whose ticks
// would change nothing can be parked: it stops waking the window thread, and the first event the
// window thread handles afterwards starts it again on its old beat, so that a tick is skipped only
// where nothing at all happened since the last one. Internal to platform/ui.
//
// Threads: window thread only.

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

class QEvent;
class QTimerEvent;

namespace platform::ui::detail {

class WindowTimers final : public QObject {
public:
    explicit WindowTimers(std::function<void(int id)> tick);
    ~WindowTimers() override;

    // Starts `id` again from now, parked or not; false when the window system gives no timer.
    bool start(int id, int ms);
    bool stop(int id);
    bool has(int id) const { return m_timers.count(id) != 0; }
    // Skips the ticks of `id` until the window thread handles something; it stays set.
    void park(int id);
    bool isParked(int id) const;

protected:
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int qtId = 0;  // 0 while parked
        std::chrono::milliseconds period{};
        Clock::time_point lastTick;  // the beat: when it last ticked, or was started
        bool catchingUp = false;     // runs once to the next beat, then every period again
    };
    void unparkAll();
    void watchForEvents(bool on);

    std::function<void(int id)> m_tick;
    std::map<int, Timer> m_timers;  // our id -> its timer
    bool m_watching = false;        // the application's events pass here while a timer is parked
};

}  // namespace platform::ui::detail
