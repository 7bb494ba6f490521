// The picture animation as the screen shows it: "Next" starts it even with nothing playing and
// makes it faster with every press, "C" stops it and the picture holds still.

#include "tests/e2e/program_fixture.h"

#include "shell/resource.h"

#include <algorithm>
#include <thread>

namespace e2e {
namespace {

using platform::ui::Point;
using platform::ui::Rect;

constexpr Rgb kBackground{156, 24, 24};
constexpr int kPictures[] = {IDC_PIC1056, IDC_PIC1057, IDC_PIC1058, IDC_PIC1077, IDC_PIC1078, IDC_PIC1079,
                             IDC_PIC1080, IDC_PIC1081, IDC_PIC1082, IDC_PIC1083, IDC_PIC1084};

class AnimationTest : public ProgramTest {
protected:
    // Where the pictures take turns: the union of their rectangles, on the screen.
    PixelRect pictureArea()
    {
        Rect u = layout().windowRectOf(kPictures[0]);
        for (const int id : kPictures) {
            const Rect r = layout().windowRectOf(id);
            u = Rect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                     std::max(u.bottom, r.bottom)};
        }
        return session().onScreen(u);
    }

    bool samePicture(const ScreenImage& a, const ScreenImage& b) { return a.differingPixels(b, pictureArea()) == 0; }

    // Screenshots, one a second after the other.
    std::pair<ScreenImage, ScreenImage> aSecondApart()
    {
        ScreenImage first = session().screenshot();
        std::this_thread::sleep_for(Millis{1000});
        return {first, session().screenshot()};
    }

    // How often the picture changes between screenshots taken as fast as they come, over `span`.
    int changesWithin(Millis span)
    {
        const auto end = Clock::now() + span;
        ScreenImage last = session().screenshot();
        int changes = 0;
        while (Clock::now() < end) {
            ScreenImage next = session().screenshot();
            if (!samePicture(last, next)) ++changes;
            last = std::move(next);
        }
        return changes;
    }
};

TEST_F(AnimationTest, NextStartsItFasterAndFasterAndCStopsIt)
{
    const std::vector<Point> background = layout().backgroundPoints();
    ASSERT_FALSE(background.empty());
    const ScreenImage still = session().waitForColour(background.front(), kBackground);

    // Three presses: 100 ms a tick becomes 50, 25 and then 12, so a picture stays 240 ms. The
    // clicks land a few pixels apart, so that none of them is taken for a double click.
    const Point next = layout().windowCentreOf(IDC_NEXT);
    for (const int dx : {-8, 0, 8})
        session().clickWindowPoint(Point{next.x + dx, next.y});

    // It runs: the picture changes...
    ASSERT_TRUE(eventually([&] { return !samePicture(still, session().screenshot()); }, Millis{10000}, Millis{20}))
        << "the picture did not change after Next";
    const auto [before, after] = aSecondApart();
    EXPECT_FALSE(samePicture(before, after)) << "the picture was the same a second later";
    // ...about eight times in two seconds; at 25 ms a tick it would be four times, slower still
    // at the periods before.
    EXPECT_GE(changesWithin(Millis{2000}), 6) << "the animation is not as fast as three presses of Next make it";

    // "C" stops it: two screenshots a second apart match, at the latest the pair after the one
    // the click's handling may fall into. While the animation runs, a picture stays a quarter
    // of a second and the eleven take 2.6 s, so such a pair never matches.
    session().clickControl(IDC_CLOSE);
    ASSERT_TRUE(eventually(
        [&] {
            const auto [first, second] = aSecondApart();
            return samePicture(first, second);
        },
        Millis{10000}, Millis{0}))
        << "the picture still changes after C";
    EXPECT_TRUE(session().isRunning());
}

}  // namespace
}  // namespace e2e
