#pragma once
// The dialogs the window tests open: a captioned pop-up in 9-point Tahoma, the font and size of
// the player's own dialog, so that the tests' dialog units come to the same pixels.

#include "platform/ui/dialog_template.h"
#include "platform/ui/resources.h"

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

}  // namespace uitest
