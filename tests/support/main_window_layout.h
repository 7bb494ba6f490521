#pragma once
// Where the main window's controls are, from the same template code the program runs: a main
// window is made offscreen in this process (created, not run) and its controls measured. The
// numbers are the program's as long as both use 96 dpi and the same fonts, which the session
// pins for the program and this does for the test process.

#include "platform/ui/region.h"
#include "platform/ui/types.h"

#include <map>
#include <vector>

namespace testsupport {

struct ControlPlace {
    platform::ui::Rect rect;  // in client coordinates
    bool visible = false;
};

struct MainWindowLayout {
    platform::ui::Point clientOrigin;  // the client area's top-left in window coordinates
    platform::ui::Size clientSize;
    platform::ui::Size windowSize;         // frame and caption strip included
    platform::ui::Region region;           // the window region the program sets, window coordinates
    std::map<int, ControlPlace> controls;  // by control number
    std::vector<ControlPlace> unnumbered;  // the labels numbered -1, in template order

    // The control's rectangle in window coordinates; throws std::out_of_range for an unknown one.
    platform::ui::Rect windowRectOf(int id) const;
    // The centre of that rectangle, in window coordinates.
    platform::ui::Point windowCentreOf(int id) const;
    // Whether a visible control, numbered or not, covers the window point.
    bool onVisibleControl(platform::ui::Point windowPoint) const;
    // Window points of the client area where only the dialog's background shows: inside the
    // region with a margin, no control within 3 pixels. On a grid, top to bottom.
    std::vector<platform::ui::Point> backgroundPoints() const;
};

// Measured once per process. Needs no display: it uses Qt's offscreen platform.
const MainWindowLayout& mainWindowLayout();

}  // namespace testsupport
