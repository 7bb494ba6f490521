/*
 * Implements Window as a thin handle on a QWidget that is attached later through bind(). Nearly
 * every method fetches the widget through widget() and does nothing, or returns an empty value,
 * when there is none. showWindow() and setText() can also be called off the window thread: they
 * then queue the work to the widget's thread and return before it has run. The other methods touch
 * the widget directly and belong on the window thread.
 */
#include "platform/ui/window.h"

#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/window_thread.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

struct Window::Binding {
    // QPointer turns null by itself when the widget is destroyed, which makes isAttached() false.
    QPointer<QWidget> widget;  // read and written on the window thread only
    QWidget* raw = nullptr;    // the same widget, for posting from other threads (see header)
};

QWidget* widgetOf(const Window* w)
{
    return w != nullptr ? w->widget() : nullptr;
}

namespace detail {
QWidget* qtWidget(const Window* window)
{
    return widgetOf(window);
}
}  // namespace detail

Window::Window() : m_binding(new Binding) {}

Window::~Window()
{
    // Frees only the binding. QPointer does not own the widget, so the widget lives on.
    delete m_binding;
}

void Window::bind(QWidget* widget, int id)
{
    m_binding->widget = widget;
    m_binding->raw = widget;
    m_id = id;
}

QWidget* Window::widget() const
{
    return m_binding->widget.data();
}

bool Window::isAttached() const
{
    return widget() != nullptr;
}

namespace {

void applyShow(QWidget* w, int cmd)
{
    switch (cmd) {
    case SW_HIDE:
        // DialogFrame has its own way to hide and to maximize; other widgets use the plain QWidget
        // calls.
        if (auto frame = dynamic_cast<detail::DialogFrame*>(w))
            frame->hideAsShowCommand();
        else
            w->hide();
        break;
    case SW_SHOWMAXIMIZED:
        if (auto frame = dynamic_cast<detail::DialogFrame*>(w))
            frame->maximize();
        else
            w->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    // SW_SHOW and unlisted commands end here.
    default: w->show(); break;
    }
}

}  // namespace

void Window::showWindow(int showCommand)
{
    if (isWindowThread()) {
        if (QWidget* w = widget()) applyShow(w, showCommand);
        return;
    }
    // Posted with the widget as context: dropped if the widget is gone before it runs.
    if (QWidget* w = m_binding->raw)
        QMetaObject::invokeMethod(
            w, [w, showCommand] { applyShow(w, showCommand); }, Qt::QueuedConnection);
}

bool Window::isVisible() const
{
    QWidget* w = widget();
    // isHidden() is the widget's own flag: a child that was not hidden itself counts as visible
    // even while its parent is not shown.
    return w != nullptr && !w->isHidden();
}

void Window::setText(const std::string& text)
{
    if (isWindowThread()) {
        if (QWidget* w = widget()) detail::setWidgetText(w, QString::fromStdString(text));
        return;
    }
    if (QWidget* w = m_binding->raw) {
        // Converted before posting, so the queued call holds its own copy and the caller's string
        // may go away.
        QString t = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            w, [w, t] { detail::setWidgetText(w, t); }, Qt::QueuedConnection);
    }
}

std::string Window::text() const
{
    QWidget* w = widget();
    if (w == nullptr) return {};
    return detail::widgetText(w).toStdString();
}

void Window::enable(bool enabled)
{
    if (QWidget* w = widget()) w->setEnabled(enabled);
}

bool Window::isEnabled() const
{
    QWidget* w = widget();
    return w != nullptr && w->isEnabled();
}

void Window::setFocus()
{
    if (QWidget* w = widget()) w->setFocus(Qt::OtherFocusReason);
}

bool Window::hasFocus() const
{
    QWidget* w = widget();
    return w != nullptr && w->hasFocus();
}

void Window::setToolTip(const std::string& text)
{
    if (QWidget* w = widget()) w->setToolTip(QString::fromStdString(text));
}

void Window::setAccessibleName(const std::string& name)
{
    if (QWidget* w = widget()) w->setAccessibleName(QString::fromStdString(name));
}

Rect Window::clientRect() const
{
    QWidget* w = widget();
    return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

Rect Window::geometry() const
{
    QWidget* w = widget();
    if (w == nullptr) return {};
    const QRect g = w->geometry();
    // Right and bottom are exclusive: x = 10 with width 100 gives right = 110. move() takes the
    // same form back.
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void Window::move(const Rect& r)
{
    if (QWidget* w = widget()) w->setGeometry(r.left, r.top, r.width(), r.height());
}

void Window::resize(Size s)
{
    if (QWidget* w = widget()) w->resize(s.cx, s.cy);
}

void Window::redraw(bool now)
{
    if (QWidget* w = widget()) {
        // repaint() paints before returning; update() only schedules a paint, and Qt merges
        // several such requests into one.
        if (now)
            w->repaint();
        else
            w->update();
    }
}

}  // namespace platform::ui
