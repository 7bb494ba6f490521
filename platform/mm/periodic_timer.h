#pragma once
// The periodic timer: a callback every period on a thread of the timer's own.
//
// Contract:
// - timeSetEvent starts a timer and returns its identifier, or 0 when it refuses (period 0 or
//   above 1,000,000 ms, no callback, no thread).
// - The callback runs on the timer's thread; successive ticks of one timer never overlap. A tick
//   that comes late is not repeated: the next one is planned from the period grid.
// - timeKillEvent: no callback starts after it returns. When a callback is running it waits for it
//   to finish, unless it is called from that callback itself. So a callback must never wait for
//   the thread that kills its timer: hand work to the window thread without waiting.
// - A one-shot timer (TIME_ONESHOT) fires once and then ends by itself; its id stays valid for
//   timeKillEvent, which then does nothing.
// Threads: timeSetEvent and timeKillEvent may be called from any thread.

#include "platform/mm/wave_types.h"

#include <cstdint>

namespace platform::mm {

using TimerCallback = void (*)(std::uint32_t timerId, std::uint32_t msg, std::uintptr_t user, std::uintptr_t p1,
                               std::uintptr_t p2);

inline constexpr std::uint32_t TIME_ONESHOT = 0x0000;
inline constexpr std::uint32_t TIME_PERIODIC = 0x0001;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;  // no such timer

// `resolutionMs` is how late a tick may come; 0 asks for the best the system can do.
std::uint32_t timeSetEvent(std::uint32_t periodMs, std::uint32_t resolutionMs, TimerCallback callback,
                           std::uintptr_t user, std::uint32_t flags);
MMRESULT timeKillEvent(std::uint32_t timerId);

// Milliseconds since an arbitrary start, from a steady clock.
std::uint32_t timeGetTime();

}  // namespace platform::mm
