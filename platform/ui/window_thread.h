#pragma once
// Carrying work from other threads to the window thread (the thread that runs the message loop).
// Controls use these for calls made on other threads; the sound and timer code never touches a
// widget directly.

#include <functional>

namespace platform::ui {

// True on the window thread, or when no application exists yet (then everything runs inline).
bool isWindowThread();

// Queues `fn` to run on the window thread and returns at once. Runs inline on the window thread.
// If the application is gone before the work runs, it is dropped.
void postToWindowThread(std::function<void()> fn);

// Runs `fn` on the window thread and waits for it. Inline on the window thread. Never call it
// while holding a lock the window thread may need.
void runOnWindowThread(const std::function<void()>& fn);

}  // namespace platform::ui
