// Characters typed while the dialog itself has the keyboard (no control focused) reach its
// character handler: one "Char" box for each.

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

constexpr const char* kAppTitle = "Plyra";  // caption of the framework's standard boxes

using KeyboardTest = ProgramTest;

// A point of the client background between the pictures and the format line.
platform::ui::Point clientBackground(const MainWindowLayout& l)
{
    for (int y = l.clientOrigin.y + l.clientSize.cy / 2; y < l.clientOrigin.y + l.clientSize.cy * 3 / 4; y += 3) {
        for (int x = l.clientOrigin.x + 20; x < l.clientOrigin.x + l.clientSize.cx / 2; x += 3) {
            const platform::ui::Point p{x, y};
            if (!l.onVisibleControl(p) && l.region.contains(p))
                return p;
        }
    }
    throw std::runtime_error("no client background found");
}

TEST_F(KeyboardTest, ACharacterTypedWithNoControlFocusedShowsCharOncePerCharacter)
{
    // A click on the background gives the dialog itself the keyboard.
    session().clickWindowPoint(clientBackground(layout()));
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

} // namespace
} // namespace e2e
