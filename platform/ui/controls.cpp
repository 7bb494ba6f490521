#include "platform/ui/controls.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/qt_resources.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

namespace platform::ui {

void Static::setBitmap(const Bitmap& bitmap)
{
    if (auto label = qobject_cast<QLabel*>(widget())) {
        label->setPixmap(detail::toPixmap(bitmap));
        // A null bitmap replaces the picture but leaves the control at its present size.
        if (!bitmap.isNull()) label->resize(bitmap.size().cx, bitmap.size().cy);
    }
}

bool Edit::isReadOnly() const
{
    auto edit = qobject_cast<QLineEdit*>(widget());
    return edit != nullptr && edit->isReadOnly();
}

int Button::getCheck() const
{
    auto b = qobject_cast<QAbstractButton*>(widget());
    return b != nullptr && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void Button::setCheck(int state)
{
    // A state other than BST_CHECKED unchecks the button; push buttons that are not checkable are
    // left alone.
    if (auto b = qobject_cast<QAbstractButton*>(widget()); b != nullptr && b->isCheckable())
        b->setChecked(state == BST_CHECKED);
}

void Button::setCheckable(bool checkable)
{
    if (auto b = qobject_cast<QAbstractButton*>(widget())) b->setCheckable(checkable);
}

void Button::click()
{
    if (auto b = qobject_cast<QAbstractButton*>(widget())) b->click();
}

void SliderCtrl::setRange(int minimum, int maximum, bool redraw)
{
    // The more specific class must be tried first: a SliderField is also a QSlider, and plain
    // setRange() would leave its page step at the old range.
    if (auto track = dynamic_cast<detail::SliderField*>(widget()))
        track->setTrackRange(minimum, maximum);
    else if (auto s = qobject_cast<QSlider*>(widget()))
        s->setRange(minimum, maximum);
    else
        return;
    if (redraw) widget()->update();
}

void SliderCtrl::setLineSize(int size)
{
    if (auto track = dynamic_cast<detail::SliderField*>(widget())) track->setLineSize(size);
}

void SliderCtrl::setPageSize(int size)
{
    if (auto track = dynamic_cast<detail::SliderField*>(widget())) track->setPageSize(size);
}

void SliderCtrl::setWheelStep(int step)
{
    if (auto track = dynamic_cast<detail::SliderField*>(widget())) track->setWheelStep(step);
}

int SliderCtrl::getRangeMin() const
{
    auto s = qobject_cast<QSlider*>(widget());
    return s ? s->minimum() : 0;
}

int SliderCtrl::getRangeMax() const
{
    auto s = qobject_cast<QSlider*>(widget());
    return s ? s->maximum() : 0;
}

void SliderCtrl::setPos(int position)
{
    // While the user holds the thumb or the groove, the thumb is theirs: a position set then
    // (a timer's) would make it jump back under the mouse and the release take it.
    if (auto track = dynamic_cast<detail::SliderField*>(widget()); track != nullptr && track->isHeld()) return;
    // QSlider clamps the value to its range, so the range has to be set before a position outside
    // the old one.
    if (auto s = qobject_cast<QSlider*>(widget())) s->setValue(position);
}

int SliderCtrl::getPos() const
{
    auto s = qobject_cast<QSlider*>(widget());
    return s ? s->value() : 0;
}

BitmapButton::BitmapButton() = default;
BitmapButton::~BitmapButton() = default;

bool BitmapButton::autoLoad(int id, Dialog& parent)
{
    QWidget* w = widgetOf(parent.getDlgItem(id));
    if (w == nullptr) {
        traceWarning("bitmap button: no control %d", id);
        return false;
    }
    // Binding comes before text(), which reads the caption from the bound widget. A caption of
    // "PLAY" then asks for "PLAYU", "PLAYD", "PLAYF" and "PLAYX".
    bind(w, id);
    const std::string caption = text();
    if (!loadBitmaps(caption + "U", caption + "D", caption + "F", caption + "X")) {
        traceWarning("bitmap button %d : no bitmap %sU", id, caption.c_str());
        return false;
    }
    sizeToContent();
    return true;
}

bool BitmapButton::loadBitmaps(const std::string& normal, const std::string& pressed, const std::string& focused,
                               const std::string& disabled)
{
    m_normal = resources::bitmap(normal);
    m_pressed = pressed.empty() ? Bitmap() : resources::bitmap(pressed);
    m_focused = focused.empty() ? Bitmap() : resources::bitmap(focused);
    m_disabled = disabled.empty() ? Bitmap() : resources::bitmap(disabled);
    // The drawer is renewed even when the normal face is missing, so faces of an earlier load do
    // not stay on screen.
    installDrawer();
    return !m_normal.isNull();
}

void BitmapButton::sizeToContent()
{
    if (!m_normal.isNull()) resize(m_normal.size());
}

void BitmapButton::installDrawer()
{
    auto field = dynamic_cast<detail::OwnerDrawField*>(widget());
    if (field == nullptr) return;
    if (m_normal.isNull()) {
        // With an empty drawer the field falls back to its plain raised face and caption.
        field->setDrawer({});
        return;
    }
    const QPixmap normal = detail::toPixmap(m_normal);
    const QPixmap pressed = detail::toPixmap(m_pressed);
    const QPixmap focused = detail::toPixmap(m_focused);
    const QPixmap disabled = detail::toPixmap(m_disabled);
    // The pixmaps are captured by value, so the drawer does not depend on this object or on later
    // changes to its bitmaps.
    field->setDrawer([=](QPainter& p, const QRect&, detail::OwnerDrawField::State s) {
        // Disabled wins over pressed, and pressed over focused. A missing face passes the choice
        // on: a pressed, focused button without a pressed bitmap shows the focused one, and
        // failing that the normal one.
        const QPixmap* face = &normal;
        if (s.disabled && !disabled.isNull())
            face = &disabled;
        else if (s.pressed && !pressed.isNull())
            face = &pressed;
        else if (s.focused && !focused.isNull())
            face = &focused;
        p.drawPixmap(0, 0, *face);
        return true;
    });
}

}  // namespace platform::ui
