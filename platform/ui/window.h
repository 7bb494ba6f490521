#pragma once
// A window of ours: a dialog or one of its controls. It wraps the toolkit's widget, which the
// dialog creates from its template; a control member is bound to it by data exchange.
//
// Threads: everything on the window thread, except showWindow() and setText(), which other
// threads may call: the change is then posted to the window thread without waiting (a picture
// shown by the timer thread, a caption set by the playback thread). Such a call must not race
// with the window's destruction: stop the calling thread's source of calls first.

#include "platform/ui/types.h"

#include <string>

class QWidget;

namespace platform::ui {

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True once bound to a widget (and the widget still exists).
    bool isAttached() const;
    int controlId() const { return m_id; }

    void showWindow(int showCommand);  // SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, ...
    bool isVisible() const;            // its own visible flag, whatever its parent's
    void setText(const std::string& text);
    std::string text() const;
    void enable(bool enabled);
    bool isEnabled() const;
    void setFocus();
    bool hasFocus() const;
    // What the mouse pointer shows over it, and the name a screen reader says for it.
    void setToolTip(const std::string& text);
    void setAccessibleName(const std::string& name);

    // Client rectangle: (0, 0, width, height).
    Rect clientRect() const;
    // Position and size in the parent's client coordinates (a dialog: on the screen).
    Rect geometry() const;
    void move(const Rect& r);
    void resize(Size s);
    // Asks for a repaint (now = paint before returning).
    void redraw(bool now = false);

protected:
    // The framework binds a window to its widget.
    void bind(QWidget* widget, int id);
    QWidget* widget() const;
    friend class Dialog;
    friend class DataExchange;
    friend QWidget* widgetOf(const Window*);

private:
    struct Binding;
    Binding* m_binding;  // owned; holds a guarded pointer to the widget
    int m_id = 0;
};

}  // namespace platform::ui
