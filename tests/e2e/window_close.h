#pragma once
// The window-close request as a window manager sends it: a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW, sent to the top-level window. xdotool has no command for it.

#include <string>

namespace e2e {

// Sends it to `window` on `display` (":N"). False when the display cannot be opened or the
// window does not take part in the WM_DELETE_WINDOW protocol.
bool sendWindowClose(const std::string& display, unsigned long window);

}  // namespace e2e
