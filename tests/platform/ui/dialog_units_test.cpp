// Dialog units come from the template's font the way the dialogs were laid out: the average
// width of the 52 letters and the font's Windows height (usWinAscent + usWinDescent).

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/resources.h"

#include "dialog_fixture.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class DialogUnits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
};

TEST_F(DialogUnits, TahomaNinePointGivesSevenByFourteen)
{
    // Qt's own height for Tahoma uses the typographic metrics and is 2 px short.
    EXPECT_EQ(winMetricsHeight("/usr/share/wine/fonts/tahoma.ttf", 12), 14);
    EXPECT_EQ(baseUnits("Tahoma", 9), (BaseUnits{7, 14}));
    EXPECT_EQ(baseUnits("Tahoma", 8), (BaseUnits{6, 13}));
}

TEST_F(DialogUnits, MappingRoundsEachValueToNearest)
{
    const BaseUnits u{7, 14};
    EXPECT_EQ(mapDialogSize(Size{227, 211}, u), (Size{397, 369}));
    EXPECT_EQ(mapDialogRect(Rect{29, 35, 10, 86}, u), (Rect{51, 61, 18, 151}));
    EXPECT_EQ(mapDialogSize(Size{1, 1}, u), (Size{2, 2}));  // 1.75 -> 2, 1.75 -> 2
    EXPECT_EQ(winMetricsHeight("/nonexistent.ttf", 12), 0);
}

TEST_F(DialogUnits, DialogClientAreaFollowsItsTemplate)
{
    uitest::addTestDialog(9001, 227, 211, "",
                          {ControlTemplate{10, ControlKind::Edit, "", 61, 121, 19, 12, WS_VISIBLE | WS_BORDER, 0}});
    Dialog dlg(9001);
    ASSERT_TRUE(dlg.create());
    EXPECT_EQ(dlg.clientRect(), (Rect{0, 0, 397, 369}));
    // The frame (3 px each side) and the caption strip (19 px) lie around the client area.
    EXPECT_EQ(dlg.clientOrigin(), (Point{3, 22}));
    EXPECT_EQ(dlg.windowRect(), (Rect{0, 0, 403, 394}));
    EXPECT_EQ(dlg.getDlgItem(10)->geometry(), (Rect{107, 212, 107 + 33, 212 + 21}));
}

}  // namespace
