#pragma once
// The user's side of one X server: finding windows by title, their geometry and the keyboard
// focus, the mouse and the keyboard (all through xdotool), and screenshots (ImageMagick's
// import). Each call runs one tool with a time-out and throws std::runtime_error when the tool
// fails or hangs.

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/screen_image.h"

#include <string>
#include <vector>

namespace e2e {

// The harness the end-to-end tests share with the other real-sound tests and the benchmarks.
using namespace testsupport;

using WindowId = unsigned long;

struct WindowGeometry {
    int x = 0, y = 0;  // outer top-left corner on the screen
    int width = 0, height = 0;
};

class Desktop {
public:
    Desktop(Environment env, Millis toolTimeout);

    // The visible windows whose title matches the extended regular expression `titleRegex`
    // (xdotool matches without regard to case). Empty when there is none.
    std::vector<WindowId> visibleWindows(const std::string& titleRegex) const;
    std::string title(WindowId w) const;
    WindowGeometry geometry(WindowId w) const;
    // The window with the keyboard focus (0 when none is reported).
    WindowId focusedWindow() const;
    // Gives `w` the keyboard focus and waits until it has it.
    void focus(WindowId w) const;

    // Moves the pointer to (x, y) on the screen and clicks the left button there.
    void click(int x, int y) const;
    // The same with the right button.
    void rightClick(int x, int y) const;
    // Moves the pointer to (x, y) and presses the left button there / moves it with whatever
    // buttons are down / lets the left button go where the pointer is.
    void press(int x, int y) const;
    void moveTo(int x, int y) const;
    void release() const;
    // Types `text` / presses the keys named by xdotool's key names ("Escape", "ctrl+a") into
    // the window that has the focus.
    void type(const std::string& text) const;
    void key(const std::string& keys) const;

    // The whole screen, written through `ppmPath`.
    ScreenImage screenshot(const std::string& ppmPath) const;

    const Environment& environment() const { return m_env; }

private:
    std::string run(const std::vector<std::string>& argv) const;

    Environment m_env;
    Millis m_timeout;
};

// `text` with the characters that an extended regular expression gives a meaning escaped.
std::string escapeRegex(const std::string& text);

}  // namespace e2e
