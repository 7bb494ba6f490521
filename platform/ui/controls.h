#pragma once
// The controls a dialog's members bind to. Each is a Window bound to the widget the dialog
// made from its template (see DataExchange::control).

#include "platform/ui/resources.h"
#include "platform/ui/window.h"

namespace platform::ui {

class Dialog;

// Static text or picture.
class Static : public Window {
public:
    // Shows `bitmap` and takes its size.
    void setBitmap(const Bitmap& bitmap);
};

class Edit : public Window {
public:
    bool isReadOnly() const;
};

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Push button or check box.
class Button : public Window {
public:
    int getCheck() const;  // BST_CHECKED or BST_UNCHECKED
    void setCheck(int state);
    // A push button that stands for an on/off state (its check state), as a screen reader and
    // getCheck/setCheck see it; its face stays as it is drawn.
    void setCheckable(bool checkable);
    // Clicks it as the user would: a check box toggles, the command reaches the dialog.
    void click();
};

// A track bar. Its page (a click on the groove, Page Up / Page Down) is a fifth of its range
// unless a page size is set; its line (an arrow key) is 1 unless a line size is set; a notch of
// the wheel moves it the desktop's lines per notch (3) unless a wheel step is set. A move by the
// keyboard or the wheel ends with the release notification, as a drag of the thumb does.
class SliderCtrl : public Window {
public:
    void setRange(int minimum, int maximum, bool redraw = false);
    void setLineSize(int size);
    void setPageSize(int size);   // 0: a fifth of the range again
    void setWheelStep(int step);  // per notch of the wheel; 0: the desktop's lines per notch
    int getRangeMin() const;
    int getRangeMax() const;
    // Moves the thumb, except while the user holds the mouse on the track bar: the release then
    // reports where the user left it.
    void setPos(int position);
    int getPos() const;
};

// The animation control. It shows nothing here: the main window uses it, hidden, as the owner
// of its media windows; `ownerKey()` is what it passes as their parent.
class AnimateCtrl : public Window {
public:
    const void* ownerKey() const { return this; }
};

// A button drawn from bitmaps: normal, pressed, focused and disabled faces. Without a normal face
// it is a plain owner-drawn button showing its caption.
class BitmapButton : public Button {
public:
    BitmapButton();
    ~BitmapButton() override;

    // Binds to control `id` of `parent`, reads its caption and loads the bitmaps named caption +
    // "U", "D", "F", "X" (case-insensitive; all but "U" optional), then takes the size of "U".
    // False, with a diagnostic, when "U" is missing.
    bool autoLoad(int id, Dialog& parent);
    bool loadBitmaps(const std::string& normal, const std::string& pressed = {}, const std::string& focused = {},
                     const std::string& disabled = {});
    void sizeToContent();

    const Bitmap& normalBitmap() const { return m_normal; }
    const Bitmap& pressedBitmap() const { return m_pressed; }
    const Bitmap& focusedBitmap() const { return m_focused; }
    const Bitmap& disabledBitmap() const { return m_disabled; }

private:
    void installDrawer();
    Bitmap m_normal, m_pressed, m_focused, m_disabled;
};

}  // namespace platform::ui
