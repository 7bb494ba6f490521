#pragma once
// Work the window thread runs outside a window's message dispatch (posted calls, calls from the
// bus, signal handlers) fails the way a message handler fails: what it throws is shown in the
// box the message loop shows, and the program goes on. Nothing thrown may reach Qt's event
// loop, which would end the program.
//
// Threads: the window thread.

#include <utility>

namespace platform::ui::detail {

// Shows the exception being handled as the message loop shows it. Only inside a catch block.
void showCurrentError() noexcept;

template <class Fn>
void runShowingErrors(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        showCurrentError();
    }
}

}  // namespace platform::ui::detail
