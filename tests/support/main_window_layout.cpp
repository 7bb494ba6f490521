/*
 * Measures the main window once and answers questions about where its controls lie. measure
 * creates the dialog offscreen, copies its geometry into a MainWindowLayout and destroys it;
 * mainWindowLayout keeps that result for the process. Control rectangles are stored in client
 * coordinates, while the query methods take and return window coordinates, with clientOrigin as
 * the offset between the two.
 */
#include "tests/support/main_window_layout.h"

#include "shell/PlyraDlg.h"
#include "shell/PlyraResources.h"
#include "shell/resource.h"

#include "platform/ui/application.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/resources.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

MainWindowLayout measure()
{
    using namespace platform::ui;
    // The layout must come out as the program's under Xvfb: the offscreen platform here, at the
    // dpi the session gives the program.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The final 1 replaces a value already set, whereas the 0 above leaves a platform chosen from
    // outside in place. Both must come before the application is made, as Qt reads them while
    // starting.
    setenv("QT_FONT_DPI", "96", 1);
    if (!ensureApplication()) throw std::runtime_error("no Qt application for measuring the main window");
    RegisterPlyraResources();
    const DialogTemplate* t = resources::dialog(IDD_PLYRA_DIALOG);
    if (t == nullptr) throw std::runtime_error("the main window's template is not registered");

    CPlyraDlg dlg;
    if (!dlg.create()) throw std::runtime_error("the main window cannot be made offscreen");
    MainWindowLayout layout;
    layout.clientOrigin = dlg.clientOrigin();
    const Rect client = dlg.clientRect();
    layout.clientSize = Size{client.width(), client.height()};
    const Rect outer = dlg.windowRect();
    layout.windowSize = Size{outer.width(), outer.height()};
    layout.region = dlg.windowRgn();
    for (const ControlTemplate& c : t->controls) {
        // Several labels can share -1, so the number cannot tell them apart and their places are
        // worked out from the template.
        if (c.id == -1) {
            // Not to be looked up by number; placed as the dialog places every control, its
            // position and its size mapped one by one.
            const Rect at = mapDialogRect(Rect{c.x, c.y, c.cx, c.cy}, dlg.baseUnits());
            // The mapped rectangle holds a width and height in right and bottom. A result of {10,
            // 20, 50, 8} therefore becomes the edges {10, 20, 60, 28}.
            const Rect r{at.left, at.top, at.left + at.right, at.top + at.bottom};
            layout.unnumbered.push_back(ControlPlace{r, (c.style & WS_VISIBLE) != 0});
            continue;
        }
        // A control that has no window gets no entry, and windowRectOf then throws for its number.
        if (Window* w = dlg.getDlgItem(c.id)) layout.controls[c.id] = ControlPlace{w->geometry(), w->isVisible()};
    }
    dlg.destroyWindow();
    return layout;
}

}  // namespace

platform::ui::Rect MainWindowLayout::windowRectOf(int id) const
{
    const platform::ui::Rect r = controls.at(id).rect;
    return platform::ui::Rect{r.left + clientOrigin.x, r.top + clientOrigin.y, r.right + clientOrigin.x,
                              r.bottom + clientOrigin.y};
}

// Halves round down for positive coordinates: edges 14 and 65 give 39.
platform::ui::Point MainWindowLayout::windowCentreOf(int id) const
{
    const platform::ui::Rect r = windowRectOf(id);
    return platform::ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool MainWindowLayout::onVisibleControl(platform::ui::Point p) const
{
    // Client coordinates, as the rectangles are.
    const platform::ui::Point c{p.x - clientOrigin.x, p.y - clientOrigin.y};
    // Right and bottom edges are outside: a control from 10 to 60 covers 10 through 59, so
    // neighbours that touch do not share a point. Hidden controls cover nothing.
    auto covers = [&](const ControlPlace& place) {
        const platform::ui::Rect& r = place.rect;
        return place.visible && c.x >= r.left && c.x < r.right && c.y >= r.top && c.y < r.bottom;
    };
    for (const auto& [id, place] : controls) {
        if (covers(place)) return true;
    }
    for (const ControlPlace& place : unnumbered) {
        if (covers(place)) return true;
    }
    return false;
}

// Steps over the client area, 19 pixels across and 23 down, and keeps a point if it and its eight
// neighbours 3 pixels away are all inside the region and off the visible controls. With the
// client's top at 30 and a height of 60, the rows tried are 33, 56 and 79. The loop limits keep
// the neighbours inside the client area too, so one of 6 pixels or less either way gives an empty
// list.
std::vector<platform::ui::Point> MainWindowLayout::backgroundPoints() const
{
    using platform::ui::Point;
    constexpr int kMargin = 3;
    std::vector<Point> points;
    for (int y = clientOrigin.y + kMargin; y < clientOrigin.y + clientSize.cy - kMargin; y += 23) {
        for (int x = clientOrigin.x + kMargin; x < clientOrigin.x + clientSize.cx - kMargin; x += 19) {
            bool clear = true;
            for (int dy = -kMargin; clear && dy <= kMargin; dy += kMargin) {
                for (int dx = -kMargin; clear && dx <= kMargin; dx += kMargin) {
                    const Point q{x + dx, y + dy};
                    clear = region.contains(q) && !onVisibleControl(q);
                }
            }
            if (clear) points.push_back(Point{x, y});
        }
    }
    return points;
}

const MainWindowLayout& mainWindowLayout()
{
    // Initialised on the first call, even with several threads. If measure throws, nothing is kept
    // and the next call measures again.
    static const MainWindowLayout layout = measure();
    return layout;
}

}  // namespace testsupport
