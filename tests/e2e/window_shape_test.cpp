// The main window as the screen shows it: round on the root's colour, its caption drawn, its
// controls where the template puts them, and a click outside the ellipse reaching nothing.

#include "tests/e2e/program_fixture.h"

#include "shell/resource.h"

#include <string>

namespace e2e {
namespace {

using platform::ui::Point;
using platform::ui::Rect;

constexpr Rgb kBackground{156, 24, 24};
constexpr const char* kAppTitle = "Plyra";  // caption of the framework's standard boxes

// The ellipse the window is cut to: from (4, 4) to the client size, in window coordinates.
// Returns (x - cx)^2 / a^2 + (y - cy)^2 / b^2 for the pixel's centre: below 1 inside.
double ellipseMeasure(const MainWindowLayout& l, Point p)
{
    const double left = 4, top = 4, right = l.clientSize.cx, bottom = l.clientSize.cy;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double a = (right - left) / 2, b = (bottom - top) / 2;
    const double dx = (p.x + 0.5 - cx) / a, dy = (p.y + 0.5 - cy) / b;
    return dx * dx + dy * dy;
}

// Points of the client background well inside the ellipse.
std::vector<Point> backgroundPoints(const MainWindowLayout& l)
{
    std::vector<Point> points = l.backgroundPoints();
    std::erase_if(points, [&](Point p) { return ellipseMeasure(l, p) >= 0.8; });
    return points;
}

class WindowShapeTest : public ProgramTest {
protected:
    Rgb pixel(const ScreenImage& shot, Point windowPoint)
    {
        const Point s = session().toScreen(windowPoint);
        return shot.at(s.x, s.y);
    }

    PixelRect onScreen(const Rect& windowRect)
    {
        const Point tl = session().toScreen(Point{windowRect.left, windowRect.top});
        return PixelRect{tl.x, tl.y, tl.x + windowRect.width(), tl.y + windowRect.height()};
    }

    ScreenImage paintedScreen()
    {
        const std::vector<Point> background = backgroundPoints(layout());
        if (background.empty()) throw std::runtime_error("the layout leaves no background to look at");
        return session().waitForColour(background.front(), kBackground);
    }
};

TEST_F(WindowShapeTest, IsRoundOnTheRootColourWithItsCaptionAndControls)
{
    const MainWindowLayout& l = layout();
    // 227 x 211 dialog units in Tahoma 9 pt (base units 7 x 14) at 96 dpi, in a 3-pixel frame
    // under a 19-pixel caption strip.
    EXPECT_EQ(l.clientSize, (platform::ui::Size{397, 369}));
    EXPECT_EQ(l.clientOrigin, (Point{3, 22}));
    const WindowGeometry g = session().mainWindowGeometry();
    EXPECT_EQ(g.width, 397 + 2 * 3);
    EXPECT_EQ(g.height, 369 + 2 * 3 + 19);
    EXPECT_EQ(session().desktop().title(session().mainWindow()), std::string(39, ' ') + "ZAL PROJECT");

    const ScreenImage shot = paintedScreen();
    const Rgb root = session().server().rootColour();
    const int w = l.windowSize.cx, h = l.windowSize.cy;
    const int midX = (4 + l.clientSize.cx) / 2, midY = (4 + l.clientSize.cy) / 2;

    // Outside the ellipse the screen's own colour shows: the frame's corners, the 4-pixel strips
    // along the top and the left, and the strips right of and below the ellipse.
    const Point outside[] = {
        {0, 0},
        {3, 3},
        {w - 1, 0},
        {0, h - 1},
        {w - 1, h - 1},
        {w - 4, h - 4},
        {3, midY},
        {midX, 3},
        {l.clientSize.cx, midY},
        {l.clientSize.cx + 1, midY},
        {w - 1, midY},
        {midX, l.clientSize.cy},
        {midX, h - 1},
    };
    for (const Point p : outside) {
        ASSERT_GT(ellipseMeasure(l, p), 1.0) << p.x << "," << p.y;
        EXPECT_EQ(pixel(shot, p), root) << "window point (" << p.x << ", " << p.y << ")";
    }
    // Inside it, the dialog's background.
    for (const Point p : backgroundPoints(l))
        EXPECT_EQ(pixel(shot, p), kBackground) << "window point (" << p.x << ", " << p.y << ")";

    // The caption strip (3 pixels down, 19 high) holds the title's light green text.
    const Rect strip{l.clientOrigin.x, 3, w - l.clientOrigin.x, l.clientOrigin.y};
    const int textPixels =
        shot.count(onScreen(strip), [](Rgb c) { return c.g >= 120 && c.g > c.r + 50 && c.g > c.b + 50; });
    EXPECT_GE(textPixels, 30) << "no caption text in the caption strip";

    // The volume slider and the Rec button are drawn where the template puts them: inside
    // their rectangles the picture differs from the background, in a ring just around them
    // it is the background.
    for (const int id : {IDC_VOLUME_SLIDER, IDC_REC}) {
        const Rect r = l.windowRectOf(id);
        const auto differs = [](Rgb c) { return colourDistance(c, kBackground) > 40; };
        const auto thirds = [&](int from, int to) {
            return PixelRect{onScreen(r).left, onScreen(r).top + r.height() * from / 3, onScreen(r).right,
                             onScreen(r).top + r.height() * to / 3};
        };
        EXPECT_GT(shot.count(thirds(0, 1), differs), 0) << "control " << id << ": nothing drawn in its top third";
        EXPECT_GT(shot.count(thirds(2, 3), differs), 0) << "control " << id << ": nothing drawn in its bottom third";
        EXPECT_GE(shot.count(onScreen(r), differs), r.width() * r.height() / 20) << "control " << id;

        const Rect ring{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
        const int ringArea = ring.width() * ring.height() - r.width() * r.height();
        const int ringBackground = shot.count(onScreen(ring), [](Rgb c) { return c == kBackground; }) -
                                   shot.count(onScreen(r), [](Rgb c) { return c == kBackground; });
        EXPECT_GE(ringBackground, ringArea * 9 / 10) << "control " << id << " is not where the template puts it";
    }
}

// A click outside the ellipse but inside the window's rectangle goes to the screen behind it:
// the dialog does not take the keyboard from the field that has it. The letter typed next goes
// into that field, so Enter finds letters there; a "Char" box would have come first otherwise.
TEST_F(WindowShapeTest, ClickOutsideTheEllipseReachesNothing)
{
    const MainWindowLayout& l = layout();
    // Bottom right of the client area: the dialog's background if the window were square.
    const Point corner{l.clientOrigin.x + l.clientSize.cx - 8, l.clientOrigin.y + l.clientSize.cy - 8};
    ASSERT_GT(ellipseMeasure(l, corner), 1.2);
    ASSERT_FALSE(l.onVisibleControl(corner));

    session().clickControl(IDC_BITS);
    session().key("ctrl+a");
    session().clickWindowPoint(corner);
    session().type("q");
    session().key("Return");
    const MessageBoxSeen prompt = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(prompt.text, "Please enter an integer.");
    session().dismiss(prompt);
    ASSERT_EQ(session().tracedBoxes().size(), 1u) << session().trace();

    // A click inside, on the background, does reach the dialog: it takes the keyboard.
    const std::vector<Point> background = backgroundPoints(l);
    ASSERT_FALSE(background.empty());
    session().clickWindowPoint(background.front());
    session().type("w");
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text, "Char");
    session().dismiss(box);

    session().key("Escape");
    EXPECT_TRUE(session().waitForExit().isSuccess());
}

}  // namespace
}  // namespace e2e
