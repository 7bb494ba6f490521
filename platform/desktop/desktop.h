#pragma once
// The desktop around the window: the command line, one window per session (a second start hands
// its file to the running window), the media-player interface on the session bus (MPRIS 2:
// media keys, sound menus, playerctl) and files dropped on the window.
//
// Threads: the window thread only. Calls from the bus are carried to the window thread and reach
// the Player there.

#include "platform/desktop/player.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class Window;
}

namespace platform::desktop {

// Before any window exists (and so without a display): answers --help, --version and a wrong
// command line on the terminal. Returns the exit code when the program is to end here.
std::optional<int> answerWithoutWindow(int argc, char** argv);

class Desktop {
public:
    // Once the toolkit application exists: reads the command line and, where there is a
    // session bus, takes the player's name on it, or hands the file to the window that has it.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // False when this start has done its job without a window of its own: the running window
    // took the file, or the command line was wrong. The program then ends with exitCode().
    bool runsHere() const;
    int exitCode() const;

    // From the next turn of the message loop on: `window` takes dropped files, the command
    // line's file is opened and played, and the bus reaches `player`. Both outlive this object
    // or the call to stop().
    void serve(Player& player, ui::Window& window);
    // Leaves the bus and the window alone from now on (before the window goes).
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::desktop
