#pragma once
// The message table of a sound thread: thread message number to handler, searched from the
// first entry; messages without an entry (the devices' open and close notices) are ignored.

#include "platform/thread/message_thread.h"

#include <cstddef>
#include <cstdint>

template <class T>
struct ThreadMessageEntry {
    std::uint32_t message;
    void (T::*handler)(std::uintptr_t wParam, std::intptr_t lParam);
};

// Runs the handler of the first entry for `m`; false when no entry matches.
template <class T, std::size_t N>
bool DispatchThreadMessage(T& self, const ThreadMessageEntry<T> (&table)[N], const platform::thread::ThreadMessage& m)
{
    for (const ThreadMessageEntry<T>& e : table) {
        if (e.message == m.message) {
            (self.*e.handler)(m.wParam, m.lParam);
            return true;
        }
    }
    return false;
}
