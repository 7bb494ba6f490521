// The full-screen window: shown, it plays its file from its position at its volume and ends
// when the position meets the length exactly at a tick.

#include "media_fixture.h"

#include "shell/FScreen.h"

using namespace platform::ui;
using platform::media::MediaCall;
using platform::media::MediaOp;

namespace {

TEST_F(ScriptedMediaTest, FullScreenPlaysWithItsInitialValues)
{
    CFScreen& fs = dlg->m_fullScreen;
    ASSERT_TRUE(fs.create());
    fs.showWindow(SW_SHOW);
    ASSERT_EQ(engine.windows().size(), 1u);
    EXPECT_EQ(media()->request().path, "");
    EXPECT_EQ(media()->request().parent, &fs);
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::show_maximized,
                                                        {MediaOp::set_time_format, 0, "ms"},
                                                        {MediaOp::set_volume, 15},
                                                        {MediaOp::set_active_timer, 500},
                                                        {MediaOp::seek, 63},
                                                        MediaOp::play}));
    EXPECT_TRUE(fs.hasTimer(0));
    // Nothing open: position 0 equals length 0 at the first tick, which ends it.
    fs.sendMessage(Message::timer(0));
    EXPECT_TRUE(fs.hasEnded());
    EXPECT_EQ(fs.result(), IDOK);
    fs.destroyWindow();
    EXPECT_TRUE(media()->closed());
}

TEST_F(ScriptedMediaTest, FullScreenEndsOnlyWhenThePositionMeetsTheLength)
{
    const std::string path = file("film.avi", 5000);
    CFScreen fs;
    fs.m_fileName = path;
    fs.m_volume = 800;
    fs.m_position = 1000;
    ASSERT_TRUE(fs.create());
    fs.showWindow(SW_SHOW);
    auto* w = media();
    EXPECT_DOUBLE_EQ(fs.m_length, 5000.0);
    EXPECT_EQ(w->volume(), 800);
    w->advance(2000);
    fs.sendMessage(Message::timer(0));
    EXPECT_FALSE(fs.hasEnded());
    EXPECT_EQ(fs.m_position, 3000);
    w->receive(MediaCall{MediaOp::stop});  // stopped short of the end: stays open
    fs.sendMessage(Message::timer(0));
    EXPECT_FALSE(fs.hasEnded());
    w->reachEnd();
    fs.sendMessage(Message::timer(0));
    EXPECT_TRUE(fs.hasEnded());
}

TEST_F(ScriptedMediaTest, HidingTheFullScreenRunsTheShowStepsAgainAndHides)
{
    CFScreen fs;
    ASSERT_TRUE(fs.create());
    fs.showWindow(SW_SHOW);
    ASSERT_EQ(engine.windows().size(), 1u);
    fs.showWindow(SW_HIDE);
    // A further media window is made and plays; the window itself ends up hidden.
    EXPECT_EQ(engine.windows().size(), 2u);
    EXPECT_TRUE(media()->isPlaying() || media()->length() == 0);
    EXPECT_EQ(media()->count(MediaOp::play), 1u);
    EXPECT_FALSE(fs.isVisible());
}

TEST_F(ScriptedMediaTest, FullScreenCloseAsksWhyThenCancels)
{
    CFScreen fs;
    ASSERT_TRUE(fs.create());
    fs.sendMessage(Message::close());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{" WHY ? "});
    EXPECT_EQ(prompt.messages()[0].caption, "Security");
    EXPECT_TRUE(fs.hasEnded());
    EXPECT_EQ(fs.result(), IDCANCEL);
}

}  // namespace
