#pragma once
// The Qt widgets behind our windows. Internal to platform/ui.
// Every widget that talks back does so through DialogLink: its notifications become messages
// of the dialog's message map, on the window thread.

#include "platform/ui/detail/window_timers.h"
#include "platform/ui/types.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <map>

class QPainter;

namespace platform::ui::detail {

// What a dialog offers its widgets.
class DialogLink {
public:
    virtual ~DialogLink() = default;
    // Dispatches through the message map (or the default handling); returns the result.
    virtual std::intptr_t send(const Message& message) = 0;
    // Paints the client area: the Paint message with `painter` as its paint context.
    virtual void paintClient(QPainter& painter) = 0;
    // The icon to show while the window is dragged; null when the map has none.
    virtual QPixmap dragIcon() = 0;
};

// Text of a widget: controls keep it in their own text, a top-level in its title.
class TextAccess {
public:
    virtual ~TextAccess() = default;
    virtual QString plyraText() const = 0;
    virtual void plyraSetText(const QString& text) = 0;
};

QString widgetText(const QWidget* w);
void setWidgetText(QWidget* w, const QString& text);

// The mark of the keyboard focus on a skinned control: a dotted frame just inside `r`, in the
// dialog's text colour.
void drawFocusMark(QPainter& p, const QRect& r, const QWidget& control);

// Whether a control shows its focus mark: from the moment the keyboard moved the focus to it
// (Tab, the arrow keys) until the mouse gives it the focus, as desktops show the mark only to
// those who use the keyboard.
class FocusMark {
public:
    void focusIn(Qt::FocusReason reason);
    bool shown(const QWidget& control) const { return m_keyboard && control.hasFocus(); }

private:
    bool m_keyboard = false;
};

// The top-level window: draws its own frame and caption strip around the client area, clipped
// to the window region when one is set, and moves when the caption strip or the client area's
// own background (not a control) is dragged with the left button. The move is the window
// system's own (a window manager or a Wayland compositor moves it); where there is none to ask,
// the window follows the mouse itself.
class DialogFrame final : public QWidget, public TextAccess {
public:
    DialogFrame(DialogLink& link, bool caption, int border);
    QWidget* client() const { return m_client; }
    int border() const { return m_border; }
    int captionHeight() const { return m_captionHeight; }
    QPoint clientOrigin() const { return QPoint(m_border, m_border + m_captionHeight); }
    void setClientSize(QSize size);
    // Fills the screen's available area (there may be no window manager to do it).
    void maximize();
    // Hides the window as a show command does: the show-window message comes first, while the
    // window is still visible, so that what its handler shows does not outlast the hide.
    void hideAsShowCommand();
    void setRegion(const QRegion& region);  // window coordinates; empty: none
    const QRegion& region() const { return m_region; }

    WindowTimers& timers() { return m_timers; }
    const WindowTimers& timers() const { return m_timers; }

    QString plyraText() const override { return windowTitle(); }
    void plyraSetText(const QString& text) override;

    static constexpr int kCaptionHeight = 19;

    // The drag that moves the window, from the client area's background or the caption strip:
    // a left press, then moves with the button held (global positions).
    void pressToMove(QPointF global);
    // True while the drag is the window's: the event is taken.
    bool dragToMove(QPointF global, Qt::MouseButtons buttons);
    bool releaseToMove();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    DialogLink& m_link;
    QWidget* m_client;  // owned by Qt's parent chain
    int m_border;
    int m_captionHeight;
    QRegion m_region;
    enum class Move {
        none,
        pressed,  // the button is down, not yet moved far enough to be a drag
        system,   // the window system moves the window
        by_hand,  // the window follows the mouse: there is no window system's move
    };
    Move m_move = Move::none;
    bool m_hideAnnounced = false;  // hideAsShowCommand sent the message already
    QPoint m_pressAt;              // global
    QPoint m_dragOffset;           // from the frame's top-left corner to the press
    WindowTimers m_timers;         // each ticks as a Timer message
};

// The client area: the dialog's Paint message paints it.
class ClientArea final : public QWidget {
public:
    ClientArea(DialogLink& link, DialogFrame* frame);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    DialogLink& m_link;
    DialogFrame* m_frame;
};

class TextLabel final : public QLabel, public TextAccess {
public:
    using QLabel::QLabel;
    QString plyraText() const override { return text(); }
    void plyraSetText(const QString& t) override { setText(t); }
};

class EditField final : public QLineEdit, public TextAccess {
public:
    EditField(QWidget* parent, bool upperCase);
    QString plyraText() const override { return text(); }
    void plyraSetText(const QString& t) override;

private:
    bool m_upperCase;
};

// A check box whose whole rectangle takes the click, not only its box and text.
class CheckField final : public QCheckBox, public TextAccess {
public:
    using QCheckBox::QCheckBox;
    QString plyraText() const override { return text(); }
    void plyraSetText(const QString& t) override { setText(t); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    FocusMark m_mark;
};

class PushField final : public QPushButton, public TextAccess {
public:
    using QPushButton::QPushButton;
    QString plyraText() const override { return text(); }
    void plyraSetText(const QString& t) override { setText(t); }
};

// A button that its owner draws. Without a drawer it shows a raised face with its caption.
class OwnerDrawField final : public QAbstractButton, public TextAccess {
public:
    struct State {
        bool pressed = false;
        bool focused = false;
        bool disabled = false;
    };
    using Drawer = std::function<bool(QPainter&, const QRect&, State)>;  // false: not drawn

    explicit OwnerDrawField(QWidget* parent);
    void setDrawer(Drawer drawer)
    {
        m_drawer = std::move(drawer);
        update();
    }
    QString plyraText() const override { return text(); }
    void plyraSetText(const QString& t) override { setText(t); }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    Drawer m_drawer;
    FocusMark m_mark;
};

// A track bar. Paints after a custom-draw notification, reports the release of the mouse as a
// released-capture notification and thumb moves as scroll messages. A click on the groove pages
// towards the click, a fifth of the range at a time (or the page size set), and stops under the
// mouse. The arrow keys move it a line, Page Up and Page Down a page, Home and End to its ends,
// a notch of the wheel a wheel step; the end of such a move (the key let go, each notch) is
// reported as the release, as the user is done with the thumb then.
class SliderField final : public QSlider {
public:
    SliderField(DialogLink& link, int id, Qt::Orientation orientation, QWidget* parent);

    // The user holds the mouse on it (on the thumb or on the groove). A press whose release
    // never came (the mouse was taken by a box) does not count once the button is up.
    bool isHeld() const;
    // The range, with the page a fifth of it (at least 1) as a track bar has, unless a page
    // size was set.
    void setTrackRange(int minimum, int maximum);
    void setLineSize(int size);
    void setPageSize(int size);   // 0: a fifth of the range
    void setWheelStep(int step);  // per notch; 0: the desktop's lines per notch, a line each

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    void updatePage();
    void released();

    DialogLink& m_link;
    int m_id;
    bool m_held = false;
    int m_keyHeld = 0;  // the movement key that is down, 0: none
    int m_pageSize = 0;
    int m_wheelStep = 0;
    int m_wheelAngle = 0;  // eighths of a degree not yet turned into a step
    FocusMark m_mark;
};

}  // namespace platform::ui::detail
