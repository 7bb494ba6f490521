/*
 * Runs a periodic timer that carries this object's address to ClockProc, which passes each tick
 * through Tick to the owner until Kill cancels it.
 */
#include "shell/clock.h"

#include "platform/mm/periodic_timer.h"
#include "platform/trace/trace.h"

CClock::CClock(std::uint32_t periodMs) : m_period(periodMs) {}

CClock::~CClock()
{
    // The timer holds a raw pointer to this object, so it must be cancelled before the memory
    // goes.
    if (IsRunning()) Kill();
}

void CClock::Run()
{
    m_active = 1;
    if (m_period == 0) platform::traceWarning("clock: period 0");
    m_hEvent.reset();
    m_running = 1;
    m_startTick = platform::mm::timeGetTime();
    m_timerId = platform::mm::timeSetEvent(m_period, m_resolution, &CClock::ClockProc,
                                           reinterpret_cast<std::uintptr_t>(this), platform::mm::TIME_PERIODIC);
}

void CClock::Kill()
{
    if (m_active != 1) return;
    // Run sets its flags before asking for the timer, so a refused one still gets here and has
    // them cleared.
    if (m_timerId == 0)
        platform::traceWarning("clock: no timer to cancel");  // the service refused it
    else
        platform::mm::timeKillEvent(m_timerId);
    m_running = 0;
    m_active = 0;
}

void CClock::ClockProc(std::uint32_t timerId, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t)
{
    auto* clock = reinterpret_cast<CClock*>(user);
    if (clock == nullptr) return;
    clock->Tick(clock->m_timerId);
    if (clock->m_periodic == 0) platform::mm::timeKillEvent(timerId);
}

void CClock::Tick(std::uint32_t timerId)
{
    if (m_owner != nullptr) m_owner->AnimationStep(timerId);
}
