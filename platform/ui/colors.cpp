#include "platform/ui/colors.h"

#include "platform/ui/detail/qt_look.h"

#include <QPalette>
#include <QWidget>

#include <mutex>

namespace platform::ui {

namespace {
std::mutex g_mutex;  // guards g_colors
DialogColors g_colors;
} // namespace

void setDialogColors(Rgb background, Rgb text)
{
    std::lock_guard lock(g_mutex);
    g_colors = DialogColors{background, text, true};
}

DialogColors dialogColors()
{
    std::lock_guard lock(g_mutex);
    return g_colors;
}

namespace detail {

Q_LOGGING_CATEGORY(trace, "plyra.trace", QtWarningMsg)

void applyDialogColors(QWidget* top)
{
    const DialogColors c = dialogColors();
    if (!c.set)
        return;
    QPalette p = top->palette();
    p.setColor(QPalette::Window, toQColor(c.background));
    p.setColor(QPalette::WindowText, toQColor(c.text));
    top->setPalette(p);
    top->setAutoFillBackground(true);
}

void applyStaticColors(QWidget* control)
{
    const DialogColors c = dialogColors();
    if (!c.set)
        return;
    QPalette p = control->palette();
    p.setColor(QPalette::Window, toQColor(c.background));
    p.setColor(QPalette::Base, toQColor(c.background));
    p.setColor(QPalette::WindowText, toQColor(c.text));
    p.setColor(QPalette::Text, toQColor(c.text));
    p.setColor(QPalette::ButtonText, toQColor(c.text));
    control->setPalette(p);
}

} // namespace detail
} // namespace platform::ui
