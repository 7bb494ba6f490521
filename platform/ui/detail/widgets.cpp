#include "platform/ui/detail/widgets.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/qt_look.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScreen>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace platform::ui::detail {

QString widgetText(const QWidget* w)
{
    // Widgets with a text of their own answer through TextAccess; for the others the window title
    // serves as the text.
    if (auto t = dynamic_cast<const TextAccess*>(w)) return t->plyraText();
    return w->windowTitle();
}

void setWidgetText(QWidget* w, const QString& text)
{
    if (auto t = dynamic_cast<TextAccess*>(w))
        t->plyraSetText(text);
    else
        w->setWindowTitle(text);
}

void drawFocusMark(QPainter& p, const QRect& r, const QWidget& control)
{
    const DialogColors colors = dialogColors();
    const QColor ink = colors.set ? toQColor(colors.text) : control.palette().color(QPalette::WindowText);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1, Qt::DotLine));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.restore();
}

void FocusMark::focusIn(Qt::FocusReason reason)
{
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        m_keyboard = true;
    else if (reason == Qt::MouseFocusReason)
        m_keyboard = false;
}

// ---- DialogFrame --------------------------------------------------------------------------

DialogFrame::DialogFrame(DialogLink& link, bool caption, int border)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_link(link), m_client(new ClientArea(link, this)),
      m_border(border), m_captionHeight(caption ? kCaptionHeight : 0),
      m_timers([this](int id) { m_link.send(Message::timer(id)); })
{
    setFocusPolicy(Qt::ClickFocus);
    // On Wayland a mask clips only input, so what lies outside the region must be transparent.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) setAttribute(Qt::WA_TranslucentBackground);
    m_client->move(clientOrigin());
}

void DialogFrame::setClientSize(QSize size)
{
    // The given size is that of the client; the frame grows around it. With a border of 3, a
    // client of 300 by 200 gives a frame 306 wide and 206 plus the caption height tall.
    m_client->setGeometry(QRect(clientOrigin(), size));
    setFixedSize(size.width() + 2 * m_border, size.height() + 2 * m_border + m_captionHeight);
}

void DialogFrame::maximize()
{
    // Used when Qt reports no screen at all.
    QRect area(0, 0, 1024, 768);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // setClientSize() fixes the frame's size, so these limits must be lifted first or the new
    // geometry would be clamped to the old size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(area);
    m_client->setGeometry(
        QRect(clientOrigin(), QSize(area.width() - 2 * m_border, area.height() - 2 * m_border - m_captionHeight)));
    showMaximized();
}

void DialogFrame::setRegion(const QRegion& region)
{
    m_region = region;
    // An empty region stands for no shaping, so the whole rectangle is shown again.
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    update();
}

void DialogFrame::plyraSetText(const QString& text)
{
    setWindowTitle(text);
    // The title is drawn by paintEvent(), so the strip that holds it must be repainted by hand.
    update(QRect(0, 0, width(), m_border + m_captionHeight));
}

void DialogFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_region.isEmpty()) p.setClipRegion(m_region);
    const DialogColors colors = dialogColors();
    const QColor background = colors.set ? toQColor(colors.background) : palette().color(QPalette::Window);
    const QColor text = colors.set ? toQColor(colors.text) : palette().color(QPalette::WindowText);
    p.fillRect(rect(), background);

    // The raised frame: light outer edge, dark inner edge, like a dialog frame of the 3-D look.
    const QRect r = rect();
    p.setPen(background.lighter(160));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(background.darker(220));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    if (m_captionHeight > 0) {
        // One row less than the caption height leaves a line of background between the strip and
        // the client.
        const QRect strip(m_border, m_border, width() - 2 * m_border, m_captionHeight - 1);
        QLinearGradient g(strip.topLeft(), strip.bottomLeft());
        g.setColorAt(0.0, background.darker(260));
        g.setColorAt(0.5, background.darker(170));
        g.setColorAt(1.0, background.darker(300));
        p.fillRect(strip, g);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(text);
        // Leading blanks of the title are kept: they place the text along the strip.
        p.drawText(strip.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, windowTitle());
    }
}

void DialogFrame::pressToMove(QPointF global)
{
    m_move = Move::pressed;
    m_pressAt = global.toPoint();
    m_dragOffset = m_pressAt - frameGeometry().topLeft();
}

bool DialogFrame::dragToMove(QPointF global, Qt::MouseButtons buttons)
{
    if (m_move == Move::none || !(buttons & Qt::LeftButton)) {
        m_move = Move::none;
        return false;
    }
    const QPoint at = global.toPoint();
    if (m_move == Move::pressed) {
        // A click stays a click: only a drag past the desktop's distance moves the window.
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return true;
        // Where a program places its windows (X11) the window follows the mouse itself, from the
        // press on: a window manager's own move starts from where the pointer is when it is
        // asked, past the drag distance, and leaves the grabbed point that far behind.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_move = Move::by_hand;
            trace("window move: the window follows the mouse");
            move(at - m_dragOffset);
            return true;
        }
        // Elsewhere (Wayland) the window system's own move is the only one honoured. It takes the
        // mouse from here on.
        trace("window move: asking the window system to move the window");
        if (QWindow* w = windowHandle(); w != nullptr && w->startSystemMove()) {
            m_move = Move::system;
            trace("window move: the window system moves the window");
            return true;
        }
        m_move = Move::by_hand;
        trace("window move: the window system does not move it, the window follows the mouse");
    }
    if (m_move == Move::by_hand) move(at - m_dragOffset);
    return true;
}

bool DialogFrame::releaseToMove()
{
    const bool wasMoving = m_move == Move::system || m_move == Move::by_hand;
    m_move = Move::none;
    return wasMoving;
}

void DialogFrame::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && e->position().y() < m_border + m_captionHeight) {
        pressToMove(e->globalPosition());
        // The icon is the cursor only while a minimised window is dragged.
        if (isMinimized()) {
            const QPixmap icon = m_link.dragIcon();
            if (!icon.isNull()) setCursor(QCursor(icon));
        }
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void DialogFrame::mouseMoveEvent(QMouseEvent* e)
{
    if (dragToMove(e->globalPosition(), e->buttons())) {
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void DialogFrame::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_move != Move::none) {
        releaseToMove();
        unsetCursor();
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void DialogFrame::keyPressEvent(QKeyEvent* e)
{
    // Keys arrive here when the focused control did not use them, so the focus decides what they
    // mean.
    QWidget* focus = focusWidget();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a focused push button presses it; anywhere else it is OK.
        if (auto b = qobject_cast<QAbstractButton*>(focus); b != nullptr && qobject_cast<QCheckBox*>(b) == nullptr)
            b->click();
        else
            m_link.send(Message::command(IDC_OK));
        e->accept();
        return;
    case Qt::Key_Escape:
        m_link.send(Message::command(IDC_CANCEL));
        e->accept();
        return;
    default: break;
    }
    const QString t = e->text();
    // Typed characters become messages just when no control has the focus; otherwise a key ignored
    // by a control would also reach the dialog.
    const bool toWindowItself = focus == nullptr || focus == this || focus == m_client;
    if (toWindowItself && !t.isEmpty() && t.at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // The text of one key event may hold several characters, and each goes out as its own
        // message.
        for (char32_t ch : t.toUcs4())
            m_link.send(Message::character(ch));
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void DialogFrame::closeEvent(QCloseEvent* e)
{
    // The window-close message: the map decides; the dialog ends through its own paths.
    e->ignore();
    m_link.send(Message::close());
}

void DialogFrame::contextMenuEvent(QContextMenuEvent* e)
{
    // The edits show their own menu and take the event; a click anywhere else comes up to here.
    const QPoint at = e->globalPos();
    e->accept();
    m_link.send(Message::contextMenu(Point{at.x(), at.y()}));
}

void DialogFrame::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    m_link.send(Message{MessageKind::ShowWindow, 0, 0, 1});
}

void DialogFrame::hideAsShowCommand()
{
    if (isHidden()) return;
    // The message goes out while the window is still visible. The flag then keeps hideEvent() from
    // announcing the same hide again.
    m_link.send(Message{MessageKind::ShowWindow, 0, 0, 0});
    m_hideAnnounced = true;
    hide();
    m_hideAnnounced = false;
}

void DialogFrame::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Reports hides that did not come through hideAsShowCommand(), such as a direct hide().
    if (!m_hideAnnounced) m_link.send(Message{MessageKind::ShowWindow, 0, 0, 0});
}

void DialogFrame::changeEvent(QEvent* e)
{
    // Minimising, restoring or maximising may change what the client has to show, so it is
    // repainted.
    if (e->type() == QEvent::WindowStateChange) m_client->update();
    QWidget::changeEvent(e);
}

// ---- ClientArea ---------------------------------------------------------------------------

ClientArea::ClientArea(DialogLink& link, DialogFrame* frame) : QWidget(frame), m_link(link), m_frame(frame) {}

void ClientArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_link.paintClient(p);
}

void ClientArea::mousePressEvent(QMouseEvent* e)
{
    // A click on the dialog's own background gives the dialog the keyboard, as it has no
    // control under the mouse: characters typed then reach the window itself.
    if (QWidget* top = window()) top->setFocus(Qt::MouseFocusReason);
    // The background is the window's body: dragging it moves the window.
    if (e->button() == Qt::LeftButton) {
        m_frame->pressToMove(e->globalPosition());
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void ClientArea::mouseMoveEvent(QMouseEvent* e)
{
    if (m_frame->dragToMove(e->globalPosition(), e->buttons())) {
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_frame->releaseToMove()) {
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// ---- controls -----------------------------------------------------------------------------

EditField::EditField(QWidget* parent, bool upperCase) : QLineEdit(parent), m_upperCase(upperCase)
{
    if (m_upperCase) {
        // textEdited is emitted for the user's edits and not for setText(), so the call below does
        // not re-enter this handler.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
            // setText() moves the cursor to the end and clears the modified flag, so the position
            // is saved first and both are put back afterwards.
            const int cursor = cursorPosition();
            if (t != t.toUpper()) {
                setText(t.toUpper());
                setModified(true);  // still the user's typing, not a transfer to the field
                setCursorPosition(cursor);
            }
        });
    }
}

void EditField::plyraSetText(const QString& t)
{
    // The once-a-second refresh writes every field again: writing the same text would drop the
    // user's selection and move the caret, so that what is typed next joins the old text.
    const QString shown = m_upperCase ? t.toUpper() : t;
    if (shown != text()) setText(shown);
}

OwnerDrawField::OwnerDrawField(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void OwnerDrawField::focusInEvent(QFocusEvent* e)
{
    m_mark.focusIn(e->reason());
    QAbstractButton::focusInEvent(e);
}

void OwnerDrawField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const State s{isDown(), hasFocus(), !isEnabled()};
    if (m_drawer && m_drawer(p, rect(), s)) {
        if (m_mark.shown(*this)) drawFocusMark(p, rect(), *this);
        return;
    }
    // No picture: a plain raised face with the caption.
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(s.pressed ? palette().color(QPalette::Dark) : palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(s.pressed ? palette().color(QPalette::Light) : palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(palette().color(s.disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
    p.drawText(rect().translated(s.pressed ? 1 : 0, s.pressed ? 1 : 0), Qt::AlignCenter, text());
    if (m_mark.shown(*this)) drawFocusMark(p, rect(), *this);
}

void CheckField::focusInEvent(QFocusEvent* e)
{
    m_mark.focusIn(e->reason());
    QCheckBox::focusInEvent(e);
}

void CheckField::paintEvent(QPaintEvent* e)
{
    QCheckBox::paintEvent(e);
    // The style's own mark goes round the text, which these boxes are too small to show.
    if (m_mark.shown(*this)) {
        QPainter p(this);
        drawFocusMark(p, rect(), *this);
    }
}

SliderField::SliderField(DialogLink& link, int id, Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), m_link(link), m_id(id)
{
    setTickPosition(QSlider::NoTicks);
    // Sets the page step for Qt's initial range, so it is right even if no range is ever set.
    setTrackRange(minimum(), maximum());
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        const MessageKind kind = this->orientation() == Qt::Horizontal ? MessageKind::HScroll : MessageKind::VScroll;
        // Qt emits this signal before value() is updated, so the new place must be read from
        // sliderPosition(). Setting a value from code does not emit it and so sends no scroll
        // message.
        m_link.send(Message{kind, m_id, 0, sliderPosition()});
    });
}

void SliderField::paintEvent(QPaintEvent* e)
{
    constexpr std::intptr_t kSkipDefault = 0x4;
    if (m_link.send(Message::notify(m_id, NM_CUSTOMDRAW)) & kSkipDefault) return;
    QSlider::paintEvent(e);
    if (m_mark.shown(*this)) {
        QPainter p(this);
        drawFocusMark(p, rect(), *this);
    }
}

void SliderField::focusInEvent(QFocusEvent* e)
{
    m_mark.focusIn(e->reason());
    QSlider::focusInEvent(e);
}

void SliderField::setTrackRange(int minimum, int maximum)
{
    setRange(minimum, maximum);
    updatePage();
}

void SliderField::setLineSize(int size)
{
    setSingleStep(size < 1 ? 1 : size);
}

void SliderField::setPageSize(int size)
{
    m_pageSize = size < 0 ? 0 : size;
    updatePage();
}

void SliderField::setWheelStep(int step)
{
    m_wheelStep = step < 0 ? 0 : step;
    m_wheelAngle = 0;
}

void SliderField::updatePage()
{
    const long long page = m_pageSize > 0 ? m_pageSize : (static_cast<long long>(maximum()) - minimum()) / 5;
    setPageStep(page < 1 ? 1 : static_cast<int>(page));
}

bool SliderField::isHeld() const
{
    return (m_held && (QGuiApplication::mouseButtons() & Qt::LeftButton)) || m_keyHeld != 0;
}

void SliderField::released()
{
    m_link.send(Message::notify(m_id, NM_RELEASEDCAPTURE));
}

void SliderField::mousePressEvent(QMouseEvent* e)
{
    // Set before the base class runs, because its handling may move the slider and send a scroll
    // message whose handler calls setPos().
    if (e->button() == Qt::LeftButton) m_held = true;
    QSlider::mousePressEvent(e);
}

void SliderField::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) m_held = false;
    QSlider::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) released();
}

namespace {

bool movesTheThumb(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

}  // namespace

void SliderField::keyPressEvent(QKeyEvent* e)
{
    if (movesTheThumb(e->key())) m_keyHeld = e->key();
    QSlider::keyPressEvent(e);
}

void SliderField::keyReleaseEvent(QKeyEvent* e)
{
    // Held down, a key repeats as presses and releases; the move ends with the last release.
    if (!e->isAutoRepeat() && e->key() == m_keyHeld) {
        m_keyHeld = 0;
        e->accept();
        released();
        return;
    }
    QSlider::keyReleaseEvent(e);
}

void SliderField::wheelEvent(QWheelEvent* e)
{
    const int before = value();
    if (m_wheelStep == 0) {
        QSlider::wheelEvent(e);
    } else {
        // A notch is 120 eighths of a degree; fine-grained wheels send parts of one.
        const QPoint angle = e->angleDelta();
        m_wheelAngle += std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
        const int notches = m_wheelAngle / 120;
        m_wheelAngle -= notches * 120;
        int delta = notches * m_wheelStep;
        if (invertedControls()) delta = -delta;
        if (delta != 0) {
            setSliderPosition(std::clamp(value() + delta, minimum(), maximum()));
            triggerAction(QAbstractSlider::SliderMove);
        }
        e->accept();
    }
    if (value() != before) released();
}

}  // namespace platform::ui::detail
