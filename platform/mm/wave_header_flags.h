#pragma once
// A header's dwFlags is written by the service's threads while its owner looks at it without
// any lock (a player waits for WHDR_DONE on another thread), so every access is atomic: a
// release when flags change, an acquire when they are read, so the block's bytes written
// before a change are seen by whoever sees the change.

#include "platform/mm/wave_types.h"

#include <atomic>
#include <cstdint>

namespace platform::mm {

inline std::uint32_t headerFlags(const WAVEHDR& h)
{
    // atomic_ref needs a non-const object even to load; a load writes nothing.
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(h.dwFlags)).load(std::memory_order_acquire);
}

inline void setHeaderFlags(WAVEHDR& h, std::uint32_t flags)
{
    std::atomic_ref<std::uint32_t>(h.dwFlags).store(flags, std::memory_order_release);
}

// Sets the flags of `set` and clears those of `clear`, leaving the others as they are.
inline void changeHeaderFlags(WAVEHDR& h, std::uint32_t set, std::uint32_t clear)
{
    std::atomic_ref<std::uint32_t> flags(h.dwFlags);
    std::uint32_t old = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_release,
                                        std::memory_order_relaxed)) {}
}

}  // namespace platform::mm
