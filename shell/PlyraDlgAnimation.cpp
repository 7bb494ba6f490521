// The picture animation: eleven pictures take turns, one visible at a time, every 20 ticks of
// the clock. AnimationStep runs on the clock's thread; the pictures it shows and hides are
// posted to the window thread without waiting.

#include "shell/PlyraDlg.h"

#include <atomic>

namespace {

// Once per program; changed only by clock ticks, which never overlap (a kill waits for a tick).
// Atomic so that the window thread may look at it while the clock runs.
std::atomic<int> s_animCounter{0};

struct Switch {
    int counter;
    platform::ui::Static CPlyraDlg::*hide;
    platform::ui::Static CPlyraDlg::*show;
};

constexpr Switch kSequence[] = {
    {20, &CPlyraDlg::m_pic1056, &CPlyraDlg::m_pic1084},  {40, &CPlyraDlg::m_pic1084, &CPlyraDlg::m_pic1057},
    {60, &CPlyraDlg::m_pic1057, &CPlyraDlg::m_pic1058},  {80, &CPlyraDlg::m_pic1058, &CPlyraDlg::m_pic1077},
    {100, &CPlyraDlg::m_pic1077, &CPlyraDlg::m_pic1078}, {120, &CPlyraDlg::m_pic1078, &CPlyraDlg::m_pic1079},
    {140, &CPlyraDlg::m_pic1079, &CPlyraDlg::m_pic1080}, {160, &CPlyraDlg::m_pic1080, &CPlyraDlg::m_pic1081},
    {180, &CPlyraDlg::m_pic1081, &CPlyraDlg::m_pic1082}, {200, &CPlyraDlg::m_pic1082, &CPlyraDlg::m_pic1083},
    {220, &CPlyraDlg::m_pic1083, &CPlyraDlg::m_pic1056},
};

}  // namespace

int CPlyraDlg::AnimationCounter()
{
    return s_animCounter.load(std::memory_order_relaxed);
}

void CPlyraDlg::StartAnimation()
{
    if (m_animRunning != 0) return;
    m_clock.SetOwner(this);
    m_clock.SetPeriod(static_cast<std::uint32_t>(m_animInterval));
    m_clock.Run();
    m_animRunning = 1;
}

void CPlyraDlg::StopAnimation()
{
    if (m_animRunning == 1) {
        m_clock.Kill();
        m_animRunning = 0;
    }
}

void CPlyraDlg::AnimationStep(std::uint32_t)
{
    const int counter = s_animCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    for (const Switch& s : kSequence) {
        if (s.counter == counter) {
            (this->*s.hide).showWindow(platform::ui::SW_HIDE);
            (this->*s.show).showWindow(platform::ui::SW_SHOWNORMAL);
            if (s.counter == 220) s_animCounter.store(0, std::memory_order_relaxed);
            return;
        }
    }
}

void CPlyraDlg::OnNextButton()
{
    StopAnimation();
    if (m_animInterval > 20) m_animInterval /= 2;
    StartAnimation();
}

void CPlyraDlg::OnPreviousButton()
{
    StopAnimation();
    if (m_animInterval < 2000) m_animInterval *= 2;
    StartAnimation();
}
