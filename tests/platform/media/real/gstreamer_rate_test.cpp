// The tempo and pitch of a GStreamer window, through the player's own re-timing: faster or
// slower with the pitch kept, and the pitch moved with the tempo kept, heard on the test bed's
// sink monitor, with the position in the medium's own time. The rate holds through what the
// transport does between plays: pause, seek, the end and the replay from the start. A loop
// plays its stretch again and again without a gap, at the rate.

#include "tests/platform/media/media_fixture.h"

#include "platform/media/media_window.h"
#include "platform/media/tempo_engine.h"
#include "shell/MediaTempoEngine.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "tests/support/sound_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace media = platform::media;
using media::MediaHandle;
using namespace media_test;  // the files, the event loop and the clock of media_fixture.h
using namespace testsupport;

namespace {

constexpr double kToneHz = 1000;  // the fixture WAV's sine

class GstreamerRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_BED();
        media_test::ensureApplication();
        InstallMediaTempoEngine();
    }
    void TearDown() override
    {
        for (MediaHandle h : opened)
            media::close(h);
        media::setTempoEngineFactory({});
    }
    MediaHandle open(const std::string& path)
    {
        const MediaHandle h = media::create(this, 0xC00A, path);
        opened.push_back(h);
        return h;
    }

    // Over `wallMs` of playing: how far the position moved per wall millisecond, and the pitch
    // of what the sink played in that time.
    struct Heard {
        double speed = 0;
        double pitchHz = 0;
        double quietest = 0;  // the lowest level of its 20 ms pieces over the loudest one's
    };
    Heard listen(MediaHandle h, SinkMonitor& monitor, int wallMs)
    {
        const std::int32_t p1 = media::getPosition(h);
        const std::size_t from = monitor.position();
        const auto t1 = Clock::now();
        pumpFor(wallMs);
        const std::int32_t p2 = media::getPosition(h);
        const std::int64_t wall = msSince(t1);
        // The sink plays some 250 ms behind the position: the last part is still to come.
        const std::size_t to = monitor.position();
        const Samples heard = monitor.samples(from + SinkMonitor::samplesIn(std::chrono::milliseconds(300)), to);
        const std::vector<double> pieces = levels(heard, SinkMonitor::samplesIn(std::chrono::milliseconds(20)));
        const double loudest = pieces.empty() ? 0 : *std::max_element(pieces.begin(), pieces.end());
        const double quietest = pieces.empty() ? 0 : *std::min_element(pieces.begin(), pieces.end());
        return Heard{static_cast<double>(p2 - p1) / static_cast<double>(wall), pitchHz(heard, SinkMonitor::kRate),
                     loudest > 0 ? quietest / loudest : 0};
    }

    media_test::MediaFiles files;
    std::vector<MediaHandle> opened;
};

TEST_F(GstreamerRateTest, FasterAndSlowerKeepThePitchAndThePositionIsTheMediumsTime)
{
    const MediaHandle h = open(files.wav());
    ASSERT_GT(media::getLength(h), 4000);
    SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(8000));
    media::play(h);
    pumpFor(300);
    for (const double rate : {1.25, 0.8, 1.0}) {
        SCOPED_TRACE(rate);
        media::setRate(h, rate);
        EXPECT_EQ(media::getRate(h), rate);
        pumpFor(300);  // what was queued at the old rate has been heard
        const Heard heard = listen(h, monitor, 1200);
        EXPECT_NEAR(heard.speed, rate, 0.1);
        EXPECT_NEAR(heard.pitchHz, kToneHz, 10);
    }
}

TEST_F(GstreamerRateTest, ThePitchMovesBySemitonesWithTheTempoKeptAndCombinesWithTheRate)
{
    const MediaHandle h = open(files.wav());
    SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(8000));
    media::play(h);
    pumpFor(300);
    const struct {
        double rate;
        int semitones;
    } steps[] = {{1.0, 7}, {1.0, -12}, {1.25, 5}, {1.0, 0}};
    for (const auto step : steps) {
        SCOPED_TRACE(testing::Message() << "rate " << step.rate << ", " << step.semitones << " semitones");
        media::seek(h, 500);  // room for each step within the 5 s medium
        media::play(h);
        media::setRate(h, step.rate);
        media::setPitch(h, step.semitones);
        EXPECT_EQ(media::getPitch(h), step.semitones);
        pumpFor(300);
        const Heard heard = listen(h, monitor, 1200);
        EXPECT_NEAR(heard.speed, step.rate, 0.1);
        const double hz = kToneHz * std::exp2(step.semitones / 12.0);
        EXPECT_NEAR(heard.pitchHz, hz, hz * 0.01);
    }
    media::setPitch(h, 20);
    EXPECT_EQ(media::getPitch(h), media::kMaxPitch);
}

TEST_F(GstreamerRateTest, AtTheEndsOfTheRangeThePositionRunsAtTheRateAndTheToneIsNeverSilent)
{
    const MediaHandle h = open(files.wav());
    SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(8000));
    media::play(h);
    pumpFor(300);
    const struct {
        double rate;
        int listenMs;  // the 5 s medium holds what each is heard for
    } steps[] = {{media::kMaxRate, 700}, {media::kMinRate, 1600}};
    for (const auto step : steps) {
        SCOPED_TRACE(testing::Message() << "rate " << step.rate);
        media::seek(h, 300);
        media::play(h);
        media::setRate(h, step.rate);
        pumpFor(250);
        const Heard heard = listen(h, monitor, step.listenMs);
        EXPECT_NEAR(heard.speed, step.rate, step.rate * 0.08);
        EXPECT_NEAR(heard.pitchHz, kToneHz, 10);
        EXPECT_GT(heard.quietest, 0.5) << "a piece of the tone was silent or faded";
    }
}

TEST_F(GstreamerRateTest, RatesOutsideTheRangeAreClampedAndWhatIsNotANumberChangesNothing)
{
    const MediaHandle h = open(files.mp3());
    const struct {
        double asked, kept;
    } cases[] = {{9.0, 4.0}, {0.1, 0.25}, {-1.0, 0.25}, {0.75, 0.75}, {std::numeric_limits<double>::quiet_NaN(), 0.75}};
    for (const auto c : cases) {
        media::setRate(h, c.asked);
        EXPECT_EQ(media::getRate(h), c.kept) << "asked " << c.asked;
    }
    EXPECT_EQ(media::getRate(media::kNullMedia), 1.0);
}

TEST_F(GstreamerRateTest, TheRateHoldsThroughPauseSeekTheEndAndTheReplay)
{
    const MediaHandle h = open(files.wav());
    const std::int32_t length = media::getLength(h);
    media::setRate(h, 2.0);  // while stopped, before the first play
    pumpFor(200);            // the first play then loads the medium afresh
    SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(8000));
    media::play(h);
    pumpFor(400);
    EXPECT_NEAR(listen(h, monitor, 800).speed, 2.0, 0.15) << "first play";

    media::pause(h);
    pumpFor(200);
    media::resume(h);
    pumpFor(300);
    EXPECT_NEAR(listen(h, monitor, 800).speed, 2.0, 0.15) << "after pause";

    media::seek(h, 500);
    media::play(h);
    pumpFor(300);
    EXPECT_NEAR(listen(h, monitor, 800).speed, 2.0, 0.15) << "after a seek";

    // The end comes at the length, in half the wall time.
    const auto started = Clock::now();
    EXPECT_TRUE(eventuallyPumping([&] { return media::isAtEnd(h); }, Millis(4000)));
    EXPECT_EQ(media::getPosition(h), length);
    EXPECT_LT(msSince(started), (length - media::getPosition(h) + length) / 2 + 800);

    media::seek(h, 0);  // the replay of Repeat
    media::play(h);
    pumpFor(300);
    const Heard again = listen(h, monitor, 800);
    EXPECT_NEAR(again.speed, 2.0, 0.15) << "replay";
    EXPECT_NEAR(again.pitchHz, kToneHz, 10);
    EXPECT_EQ(media::getRate(h), 2.0);
}

TEST_F(GstreamerRateTest, ALoopPlaysItsStretchAgainAndAgainWithoutAGapAtTheRate)
{
    const MediaHandle h = open(files.wav());
    SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(8000));
    media::setRate(h, 1.5);
    media::play(h);
    pumpFor(300);
    media::setLoop(h, 1000, 1600);
    // Behind the sound (0.45 s of the medium in 300 ms): it plays on into the loop and round it.
    const std::size_t from = monitor.position();
    for (int i = 0; i < 12; ++i) {
        pumpFor(200);
        const std::int32_t at = media::getPosition(h);
        EXPECT_LT(at, 1650) << "round " << i;  // the position's grain is a buffer of the decoder
        if (i >= 2) {
            EXPECT_GE(at, 950) << "round " << i;
        }
    }
    EXPECT_FALSE(media::isAtEnd(h));
    // Every 20 ms the sink played holds the tone: the seams have no gap.
    const std::size_t to = monitor.position();
    const std::size_t piece = SinkMonitor::samplesIn(std::chrono::milliseconds(20));
    for (std::size_t at = from + SinkMonitor::samplesIn(std::chrono::milliseconds(300)); at + piece <= to; at += piece)
        ASSERT_GT(rms(monitor.samples(at, at + piece)), 0.05) << "a gap at " << at;

    // Cleared, it plays on from where it was, to the end.
    media::setLoop(h, 0, 0);
    pumpFor(400);
    EXPECT_FALSE(media::isAtEnd(h));
    EXPECT_GT(media::getPosition(h), 1000);
    EXPECT_LT(media::getPosition(h), 2500);
    EXPECT_TRUE(eventuallyPumping([&] { return media::isAtEnd(h); }, Millis(5000)));
}

}  // namespace
