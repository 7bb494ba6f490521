/*
 * Draws into a dialog's client area with the painter that DialogPaint returns for it. PaintContext
 * keeps only a reference to the dialog and looks the painter up on each call, so the dialog must
 * outlive it.
 */
#include "platform/ui/paint_context.h"

#include "platform/ui/colors.h"
#include "platform/ui/detail/dialog_paint.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/qt_resources.h"
#include "platform/ui/detail/widgets.h"

#include <QPainter>

namespace platform::ui {

using detail::DialogPaint;

int systemMetric(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

PaintContext::PaintContext(Dialog& dialog) : m_dialog(dialog) {}

PaintContext::~PaintContext() = default;

bool PaintContext::isValid() const
{
    return DialogPaint::painter(m_dialog) != nullptr;
}

void PaintContext::eraseIconBackground()
{
    QPainter* p = DialogPaint::painter(m_dialog);
    const detail::DialogFrame* frame = DialogPaint::frame(m_dialog);
    if (p == nullptr || frame == nullptr) return;
    const DialogColors c = dialogColors();
    // Dialog colours win when set; otherwise the frame's palette supplies the background.
    const QColor bg = c.set ? detail::toQColor(c.background) : frame->palette().color(QPalette::Window);
    p->fillRect(frame->client()->rect(), bg);
}

void PaintContext::drawIcon(int x, int y, const Icon& icon)
{
    QPainter* p = DialogPaint::painter(m_dialog);
    if (p == nullptr) return;
    // Both metrics are 32, so the pixmap is requested at 32 by 32.
    const int cx = systemMetric(SM_CXICON), cy = systemMetric(SM_CYICON);
    p->drawPixmap(x, y, detail::iconPixmap(icon, QSize(cx, cy)));
}

}  // namespace platform::ui
