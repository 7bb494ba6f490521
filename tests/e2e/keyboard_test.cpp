// Characters typed while the dialog itself has the keyboard (no control focused) reach its
// character handler: one "Char" box for each.

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

constexpr const char* kAppTitle = "Plyra";  // caption of the framework's standard boxes

using KeyboardTest = ProgramTest;

TEST_F(KeyboardTest, ACharacterTypedWithNoControlFocusedShowsCharOncePerCharacter)
{
    // A click on the background gives the dialog itself the keyboard.
    const std::vector<platform::ui::Point> background = layout().backgroundPoints();
    ASSERT_FALSE(background.empty());
    session().clickWindowPoint(background.front());
    session().type("k");
    const MessageBoxSeen first = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(first.text, "Char");
    session().dismiss(first);

    session().type("m");
    const MessageBoxSeen second = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(second.text, "Char");
    session().dismiss(second);

    const std::vector<TracedBox> expected{{kAppTitle, "Char"}, {kAppTitle, "Char"}};
    EXPECT_EQ(session().tracedBoxes(), expected) << session().trace();
    EXPECT_TRUE(session().isRunning());
}

}  // namespace
}  // namespace e2e
