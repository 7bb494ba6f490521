// A control shown or given a text from another thread changes on the window thread: the call is
// posted, and the control is as it was until the window thread's loop runs it.

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "tests/support/eventually_pumping.h"

#include "../dialog_fixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9150;
constexpr int kHidden = 17;

TEST(ControlsFromAnotherThread, AShowAndATextFromAnotherThreadArePosted)
{
    ASSERT_TRUE(ensureApplication());
    uitest::addTestDialog(kTemplate, 100, 40, "Posted",
                          {{kHidden, ControlKind::Static, "hidden", 10, 10, 40, 8, 0, 0}});
    Dialog dlg(kTemplate);
    ASSERT_TRUE(dlg.create());
    Window* hidden = dlg.getDlgItem(kHidden);
    ASSERT_FALSE(hidden->isVisible());
    std::thread([hidden] {
        hidden->showWindow(SW_SHOW);
        hidden->setText("shown");
    }).join();
    EXPECT_FALSE(hidden->isVisible());  // not yet: it waits for the window thread
    EXPECT_TRUE(testsupport::eventuallyPumping([&] { return hidden->isVisible(); }));
    EXPECT_EQ(hidden->text(), "shown");
}

}  // namespace
