/*
 * Holds the process-wide dialog colours behind a mutex and turns them into Qt palettes and a
 * slider style sheet. The apply functions take one copy of the colours and leave the widget alone
 * while none are set. They colour a widget once, at the time of the call, so a later colour change
 * does not reach widgets already done.
 */
#include "platform/ui/colors.h"

#include "platform/ui/detail/qt_look.h"

#include <QPalette>
#include <QWidget>

#include <mutex>

namespace platform::ui {

namespace {
std::mutex g_mutex;  // guards g_colors
DialogColors g_colors;
}  // namespace

void setDialogColors(Rgb background, Rgb text)
{
    std::lock_guard lock(g_mutex);
    g_colors = DialogColors{background, text, true};
}

DialogColors dialogColors()
{
    std::lock_guard lock(g_mutex);
    // The copy is made under the lock, so a caller never sees a new background paired with an old
    // text colour.
    return g_colors;
}

namespace detail {

void applyDialogColors(QWidget* top)
{
    const DialogColors c = dialogColors();
    if (!c.set) return;
    QPalette p = top->palette();
    p.setColor(QPalette::Window, toQColor(c.background));
    p.setColor(QPalette::WindowText, toQColor(c.text));
    top->setPalette(p);
    top->setAutoFillBackground(true);
}

void applyStaticColors(QWidget* control)
{
    const DialogColors c = dialogColors();
    if (!c.set) return;
    QPalette p = control->palette();
    p.setColor(QPalette::Window, toQColor(c.background));
    // Edits fill themselves with Base rather than Window, so both roles need the background for a
    // read-only edit to blend into the dialog.
    p.setColor(QPalette::Base, toQColor(c.background));
    p.setColor(QPalette::WindowText, toQColor(c.text));
    p.setColor(QPalette::Text, toQColor(c.text));
    p.setColor(QPalette::ButtonText, toQColor(c.text));
    control->setPalette(p);
}

void applySliderLook(QWidget* slider)
{
    const DialogColors c = dialogColors();
    if (!c.set) return;
    const QColor bg = toQColor(c.background);
    const QColor text = toQColor(c.text);
    // The groove colours are derived from the background: for grey 240, darker(250) gives 96
    // (#606060) and darker(400) gives 60 (#3c3c3c). The negative margin lets the thumb stick out 5
    // pixels on both sides of the 4-pixel groove.
    const QString sheet =
        QStringLiteral(
            "QSlider::groove:horizontal { height: 4px; background: %1; border: 1px solid %2; border-radius: 2px; }"
            "QSlider::groove:vertical { width: 4px; background: %1; border: 1px solid %2; border-radius: 2px; }"
            "QSlider::handle:horizontal { width: 9px; margin: -5px 0; border: 1px solid %2; border-radius: 3px;"
            "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f0f0f0, stop:0.5 #a8a8a8, stop:1 #505050); }"
            "QSlider::handle:vertical { height: 9px; margin: 0 -5px; border: 1px solid %2; border-radius: 3px;"
            "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #f0f0f0, stop:0.5 #a8a8a8, stop:1 #505050); }"
            "QSlider::handle:hover { border: 1px solid %3; }")
            .arg(bg.darker(250).name(), bg.darker(400).name(), text.name());
    slider->setStyleSheet(sheet);
}

}  // namespace detail
}  // namespace platform::ui
