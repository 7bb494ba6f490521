// The ways the main window ends, and the one that keeps it open: Escape ends at once, Enter
// reads the fields back and ends (or stays when one does not parse), the window manager's close
// request asks " WHY ? " first.

#include "tests/e2e/program_fixture.h"

#include "shell/resource.h"

namespace e2e {
namespace {

constexpr const char* kAppTitle = "Plyra";  // caption of the framework's standard boxes

using ClosingTest = ProgramTest;

// Escape cancels at once; Enter, with the focus on the first control (the volume slider) and
// every field as the program filled it, reads the fields back and ends.
class EndingKeyTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndingKeyTest, EndsTheProgramWithoutABox)
{
    session().key(GetParam());
    const ExitStatus status = session().waitForExit();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    EXPECT_TRUE(session().tracedBoxes().empty()) << session().trace();
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKeyTest, ::testing::Values("Escape", "Return"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(ClosingTest, TheWindowManagersCloseRequestAsksWhyOnceThenEnds)
{
    session().sendWindowClose();
    const MessageBoxSeen box = session().waitForMessageBox("Security");
    EXPECT_EQ(box.text, " WHY ? ");
    // The box waits for its answer: the program and its window are still there.
    EXPECT_TRUE(session().isRunning());
    EXPECT_TRUE(session().isMainWindowVisible());

    session().dismiss(box);
    const ExitStatus status = session().waitForExit();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    const std::vector<TracedBox> expected{{"Security", " WHY ? "}};
    EXPECT_EQ(session().tracedBoxes(), expected) << session().trace();
}

TEST_F(ClosingTest, EnterWithLettersInTheBitFieldPromptsAndKeepsTheWindow)
{
    session().clickControl(IDC_BITS);
    session().key("ctrl+a");
    session().type("abc");
    session().key("Return");
    const MessageBoxSeen prompt = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(prompt.text, "Please enter an integer.");
    session().dismiss(prompt);

    EXPECT_TRUE(session().isRunning());
    EXPECT_TRUE(session().isMainWindowVisible());
    // The keyboard is on the field again: what is typed now corrects it (a "Char" box would
    // come if the dialog itself had it), and Enter then ends the program.
    session().key("ctrl+a");
    session().type("8");
    session().key("Return");
    const ExitStatus status = session().waitForExit();
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    const std::vector<TracedBox> expected{{kAppTitle, "Please enter an integer."}};
    EXPECT_EQ(session().tracedBoxes(), expected) << session().trace();
}

}  // namespace
}  // namespace e2e
