#pragma once
// Runs a check a period after the window thread has handled something (at most once a period),
// and never while the thread has nothing to do: what the desktop shows of the window can only
// change in a handler, so an idle window costs no wake-up. Internal to platform/desktop.
//
// Threads: made, started, stopped and destroyed on the window thread; the check runs there.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QEvent;

namespace platform::desktop::detail {

class ChangeWatch : public QObject {
public:
    ChangeWatch(std::chrono::milliseconds period, std::function<void()> check);
    ~ChangeWatch() override;

    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_check;
    QTimer m_next;  // the next check, single shot: armed by the first event after a check
    bool m_running = false;
};

}  // namespace platform::desktop::detail
