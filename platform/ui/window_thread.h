#pragma once
// Carrying work from other threads to the window thread (the thread that runs the message loop).
// Controls use these for calls made on other threads; the sound and timer code never touches a
// widget directly.

#include <functional>

namespace platform::ui {

// True on the window thread, or when no application exists yet (then everything runs inline).
bool isWindowThread();

// Queues `fn` to run on the window thread and returns at once. Runs inline on the window thread.
// If the application is gone before the work runs, it is dropped. What queued work throws is
// shown in a box, as a message handler's failure is; inline, it reaches the caller.
void postToWindowThread(std::function<void()> fn);

// Runs `fn` on the window thread and waits for it. Inline on the window thread. Never call it
// while holding a lock the window thread may need. From another thread, what `fn` throws is
// shown in a box on the window thread and the call returns.
void runOnWindowThread(const std::function<void()>& fn);

}  // namespace platform::ui
