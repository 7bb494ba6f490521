// The scripted media window: the transport tests of the windows rely on it behaving like a medium.

#include "platform/media/media_window.h"
#include "platform/media/scripted_engine.h"

#include <gtest/gtest.h>

namespace media = platform::media;
using media::MediaCall;
using media::MediaHandle;
using media::MediaOp;

namespace {

// Members are built in declaration order, so the engine exists and its scope is in force before
// the constructor body creates the window. The engine is asked for its last window right after
// create(), which pairs w with h. The destructor body closes h while the scope still holds, since
// members are destroyed after it.
class ScriptedEngineTest : public ::testing::Test {
protected:
    ScriptedEngineTest()
    {
        engine.setLength("/m/song.mp3", 6000);
        h = media::create(nullptr, 0xC00A, "/m/song.mp3");
        w = engine.last();
    }
    // Runs also after tests that closed h themselves, so close() gets an already closed handle or
    // the null one there.
    ~ScriptedEngineTest() override { media::close(h); }

    media::ScriptedMediaEngine engine;
    media::ScopedMediaEngine use{engine};
    MediaHandle h = media::kNullMedia;
    media::ScriptedMediaWindow* w = nullptr;
};

TEST_F(ScriptedEngineTest, PlaysPausesResumesAndStopsWhereTheScriptSaysItIs)
{
    ASSERT_NE(w, nullptr);
    media::play(h);
    EXPECT_TRUE(w->isPlaying());
    w->advance(2500);
    EXPECT_EQ(media::getPosition(h), 2500);

    media::pause(h);
    EXPECT_FALSE(w->isPlaying());
    EXPECT_TRUE(w->isPaused());
    w->advance(1000);  // time passes, the held medium does not move
    EXPECT_EQ(media::getPosition(h), 2500);

    media::resume(h);
    EXPECT_TRUE(w->isPlaying());
    w->advance(500);
    EXPECT_EQ(media::getPosition(h), 3000);

    media::stop(h);
    EXPECT_FALSE(w->isPlaying());
    media::resume(h);  // only a pause is resumed
    EXPECT_FALSE(w->isPlaying());
    EXPECT_EQ(media::getPosition(h), 3000);
}

TEST_F(ScriptedEngineTest, TheRateIsKeptWithinItsRangeAndPlayMovesThatManyTimesAsFar)
{
    EXPECT_EQ(media::getRate(h), 1.0);
    media::setRate(h, 1.25);
    media::play(h);
    // The position moves by time multiplied by rate: 2000 ms at 1.25 is 2500 ms.
    w->advance(2000);
    EXPECT_EQ(media::getPosition(h), 2500);
    media::setRate(h, 5.0);
    EXPECT_EQ(media::getRate(h), 4.0);
    media::setRate(h, 0.1);
    EXPECT_EQ(media::getRate(h), 0.25);
    // The record keeps the rate in hundredths as it was asked, 0.1 as 10, although getRate() tells
    // the 0.25 it was held to.
    EXPECT_EQ(w->calls().back(), (MediaCall{MediaOp::set_rate, 10}));
    media::close(h);
    EXPECT_EQ(media::getRate(h), 1.0);  // a closed handle
}

TEST_F(ScriptedEngineTest, ThePitchIsKeptWithinItsRangeAndLeavesThePositionsPace)
{
    EXPECT_EQ(media::getPitch(h), 0);
    media::setPitch(h, 7);
    media::play(h);
    w->advance(1000);
    EXPECT_EQ(media::getPosition(h), 1000);
    EXPECT_EQ(media::getPitch(h), 7);
    media::setPitch(h, 13);
    EXPECT_EQ(media::getPitch(h), media::kMaxPitch);
    media::setPitch(h, -40);
    EXPECT_EQ(media::getPitch(h), media::kMinPitch);
    // As with the rate, the record has the value asked for and not the limit that took effect.
    EXPECT_EQ(w->calls().back(), (MediaCall{MediaOp::set_pitch, -40}));
    media::close(h);
    EXPECT_EQ(media::getPitch(h), 0);
    EXPECT_EQ(media::getPitch(media::kNullMedia), 0);
}

TEST_F(ScriptedEngineTest, SeekMovesAndStopsWithinTheMedium)
{
    struct Case {
        std::int32_t ask, expect;
    };
    // Play comes first in each round, so that a window found not playing afterwards was stopped by
    // the seek. The targets -1 and 9000 lie outside the 6000 ms medium and land on its nearest
    // edge, 0 and 6000.
    for (const Case c : {Case{2000, 2000}, Case{-1, 0}, Case{9000, 6000}, Case{0, 0}}) {
        SCOPED_TRACE(c.ask);
        media::play(h);
        media::seek(h, c.ask);
        EXPECT_EQ(media::getPosition(h), c.expect);
        EXPECT_FALSE(w->isPlaying());
    }
}

TEST_F(ScriptedEngineTest, AtTheEndTheWindowStopsAtTheLengthAndPlayDoesNotStartIt)
{
    media::play(h);
    // Two steps of 5000 ms ask for 10000 ms in all, and the position is held at the length, 6000.
    w->advance(5000);
    w->advance(5000);
    EXPECT_EQ(media::getPosition(h), media::getLength(h));
    EXPECT_FALSE(w->isPlaying());
    media::play(h);
    EXPECT_FALSE(w->isPlaying());

    // Leaving the end is what lets play start the window again.
    media::seek(h, 0);
    media::play(h);
    EXPECT_TRUE(w->isPlaying());
    w->reachEnd();
    EXPECT_EQ(media::getPosition(h), 6000);
    EXPECT_FALSE(w->isPlaying());
}

TEST_F(ScriptedEngineTest, RecordsEveryCommandWithItsArgumentAndKeepsTheRecordAfterClose)
{
    media::showMaximized(h);
    media::repaint(h);
    media::setTimeFormat(h, "ms");
    media::setVolume(h, 15);
    media::setActiveTimer(h, 500);
    media::seek(h, 63);
    media::play(h);
    EXPECT_EQ(w->volume(), 15);
    EXPECT_EQ(w->activeTimer(), 500);
    media::close(h);
    h = media::kNullMedia;

    // Entries without an argument compare with the default number and text of MediaCall. Creating
    // the window leaves no entry, so the list starts with the first command after it.
    const std::vector<MediaCall> expected = {
        {MediaOp::show_maximized},
        {MediaOp::repaint},
        {MediaOp::set_time_format, 0, "ms"},
        {MediaOp::set_volume, 15},
        {MediaOp::set_active_timer, 500},
        {MediaOp::seek, 63},
        {MediaOp::play},
        {MediaOp::close},
    };
    // The window is read through w after its handle was closed, so the engine has to keep the
    // object beyond close().
    EXPECT_EQ(w->calls(), expected);
    EXPECT_TRUE(w->closed());
    EXPECT_FALSE(w->isPlaying());
    w->clearCalls();
    EXPECT_TRUE(w->calls().empty());
}

TEST_F(ScriptedEngineTest, ALengthSetLaterHoldsThePositionInside)
{
    w->setPosition(5000);
    // Shortening the medium below the current position pulls the position back, from 5000 to the
    // new end at 3000.
    w->setLength(3000);
    EXPECT_EQ(media::getLength(h), 3000);
    EXPECT_EQ(media::getPosition(h), 3000);
    w->setPosition(-20);
    EXPECT_EQ(media::getPosition(h), 0);
    EXPECT_EQ(engine.windows().size(), 1u);
}

}  // namespace
