// An end signal that comes while a message box is open inside a modal dialog's run, with Qt's
// real boxes (offscreen): the handler runs first, then the box takes its Escape answer (No to a
// question, never Yes), the dialog's run ends, and a box asked for afterwards is not shown and
// answers at once. The program asked to end waits for nobody.

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/prompt.h"
#include "platform/ui/resources.h"

#include "dialog_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9500;

class EndSignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        uitest::addTestDialog(kTemplate, 120, 60, "Ending");
    }
    // The default actions again, and boxes wait for their answers again.
    void TearDown() override { onEndSignals({}); }
};

TEST_F(EndSignalTest, EndsTheOpenBoxAndTheDialogAndAnswersLaterBoxesAtOnce)
{
    std::vector<std::string> events;
    onEndSignals([&] { events.push_back("handler"); });
    Dialog dlg(kTemplate);
    QTimer::singleShot(0, [&] {
        // The signal comes once the box's own loop runs.
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        events.push_back("box " + std::to_string(appMessageBox("Save the take?", MB_YESNO | MB_ICONQUESTION)));
        events.push_back("later box " + std::to_string(appMessageBox("Really?", MB_OKCANCEL)));
    });
    // Should the signal end nothing, the test ends each box and the dialog itself, and fails.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        events.push_back("nothing ended");
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        dlg.endDialog(IDOK);
    });
    guard.start(2000);
    const int result = dlg.doModal();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(events, (std::vector<std::string>{"handler", "box " + std::to_string(IDNO),
                                                "later box " + std::to_string(IDCANCEL)}));
}

// A window thread that never comes back to its loop (stuck in a call that does not return)
// cannot run the handler: the last resort finishes what the program writes on its own thread
// and ends the program, with the code of an end asked for, well before the stuck call returns.
TEST(EndSignalLastResortTest, AWindowThreadThatDoesNotAnswerIsEndedAfterTheFinish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ensureApplication();
            onEndSignals([] { std::fputs("the handler ran\n", stderr); });
            onUnansweredEndSignals([] { std::fputs("the take is finished\n", stderr); });
            ::raise(SIGTERM);
            ::sleep(30);  // the window thread, stuck: no loop runs the handler
            std::fputs("the stuck call returned\n", stderr);
            ::_exit(3);
        },
        ::testing::ExitedWithCode(0), "the take is finished");
}

}  // namespace
