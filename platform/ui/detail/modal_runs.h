#pragma once
// The modal loops running on the window thread (a modal dialog's run, a message box, the
// open-file dialog, a popup menu), so that an end signal can end them: a program asked to end,
// as at the end of the user's session, must not wait for an answer that nobody will give.
// Internal to platform/ui.
//
// Threads: window thread only.

#include <functional>

namespace platform::ui::detail {

// One running modal loop, registered for its lifetime. Made just before the loop starts.
class ModalRun {
public:
    // `cancel` ends the loop as the user's Escape would: a box takes its Escape answer, a
    // dialog is cancelled. It only asks the loop to end; the loop returns once control is back
    // in it.
    explicit ModalRun(std::function<void()> cancel);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

private:
    std::function<void()> m_cancel;
    friend void endModalRuns();
};

// Ends every running modal loop, the innermost first, and marks the program as ending.
void endModalRuns();
// True once endModalRuns() was called: a modal loop about to start does not start and takes its
// Escape answer at once.
bool modalRunsEnded();
// Modal loops started from now on wait for the user again.
void resumeModalRuns();

}  // namespace platform::ui::detail
