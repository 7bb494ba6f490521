#pragma once
// The dialogs the window tests open: a captioned pop-up in 9-point Tahoma, the font and size of
// the player's own dialog, so that the tests' dialog units come to the same pixels.

#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resources.h"

#include <QTest>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace uitest {

// Registers the template `id`: cx × cy dialog units holding `controls` in tab order.
inline void addTestDialog(int id, int cx, int cy, std::string caption,
                          std::vector<platform::ui::ControlTemplate> controls = {})
{
    platform::ui::DialogTemplate t;
    t.id = id;
    t.cx = cx;
    t.cy = cy;
    t.fontName = "Tahoma";
    t.fontPoints = 9;
    t.style = platform::ui::WS_POPUP | platform::ui::WS_CAPTION;
    t.caption = std::move(caption);
    t.controls = std::move(controls);
    platform::ui::resources::addDialog(t);
}

// Creates `dlg` from its template, shows it and waits until its window is the active one, the
// one that keys go to. Its window, or nullptr when it did not come up or was not made active.
inline QWidget* showActive(platform::ui::Dialog& dlg)
{
    if (!dlg.create()) return nullptr;
    dlg.showWindow(platform::ui::SW_SHOW);
    QWidget* frame = platform::ui::detail::qtWidget(&dlg);
    if (frame == nullptr) return nullptr;
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame) ? frame : nullptr;
}

}  // namespace uitest
