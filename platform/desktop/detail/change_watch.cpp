#include "platform/desktop/detail/change_watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform::desktop::detail {

ChangeWatch::ChangeWatch(std::chrono::milliseconds period, std::function<void()> check) : m_check(std::move(check))
{
    m_next.setSingleShot(true);
    m_next.setInterval(period);
    QObject::connect(&m_next, &QTimer::timeout, this, [this] { m_check(); });
}

ChangeWatch::~ChangeWatch()
{
    stop();
}

void ChangeWatch::start()
{
    if (m_running) return;
    m_running = true;
    // Every event of the window thread passes here first (events of other threads do not).
    QCoreApplication::instance()->installEventFilter(this);
}

void ChangeWatch::stop()
{
    if (!m_running) return;
    m_running = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    m_next.stop();
}

bool ChangeWatch::eventFilter(QObject* watched, QEvent*)
{
    // The watch's own tick is not something handled: after a check that found the window idle,
    // nothing is armed until the window handles something again.
    if (watched != &m_next && !m_next.isActive()) m_next.start();
    return false;
}

}  // namespace platform::desktop::detail
