#include "tests/e2e/window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

namespace {

// A window that is already gone must not end the test process: Xlib's default error handler
// exits.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Whether the window lists WM_DELETE_WINDOW among its WM_PROTOCOLS, as a window manager checks
// before it sends the message.
bool takesDeleteWindow(Display* d, Window w, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(d, w, &protocols, &count) == 0) return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == deleteWindow;
    XFree(protocols);
    return found;
}

}  // namespace

bool sendWindowClose(const std::string& display, unsigned long window)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    bool sent = false;
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    if (takesDeleteWindow(d, window, deleteWindow)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(deleteWindow);
        e.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return sent;
}

}  // namespace e2e
