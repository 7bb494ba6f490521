// What the GStreamer engine really plays, heard on the test bed's sink monitor (ci_sink.monitor).
// These fail, not skip, when the sound server is set and nothing arrives.

#include "tests/platform/media/media_fixture.h"

#include "platform/media/media_window.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "tests/support/sound_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace media = platform::media;
using media::MediaHandle;
using media_test::pumpFor;
using namespace testsupport;

namespace {

// The WAV is a sine at 0.3 of full scale: its RMS at level 1000.
const double kWavRms = 0.3 / std::sqrt(2.0);
// Levels are taken over half a second, one every 50 ms.
constexpr std::size_t kLevelWindow = SinkMonitor::kRate / 2;
constexpr std::size_t kLevelHop = SinkMonitor::kRate / 20;

double loudest(const Samples& heard)
{
    return loudestLevel(heard, kLevelWindow, kLevelHop);
}

class GstreamerSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_BED();
        media_test::ensureApplication();
    }

    // Plays `path` from its start for `ms` at `level` and returns what the sink played.
    Samples playAndRecord(const std::string& path, int level, int ms)
    {
        const MediaHandle h = media::create(nullptr, 0xC00A, path);
        EXPECT_GT(media::getLength(h), 0);
        media::setVolume(h, level);
        SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(3000));
        media::play(h);
        pumpFor(ms);
        media::close(h);
        pumpFor(100);
        return monitor.samplesFrom(0);
    }

    media_test::MediaFiles files;
};

TEST_F(GstreamerSoundTest, VolumeScalesTheAmplitude_1000IsNormal_2000Twice_0Silent)
{
    const double normal = loudest(playAndRecord(files.wav(), 1000, 1500));
    ASSERT_GT(normal, 0.003) << "no sound arrived at ci_sink.monitor though PULSE_SERVER is set";
    EXPECT_NEAR(normal, kWavRms, kWavRms * 0.08);

    const double twice = loudest(playAndRecord(files.wav(), 2000, 1500));
    EXPECT_NEAR(twice / normal, 2.0, 0.1);

    const double half = loudest(playAndRecord(files.wav(), 500, 1500));
    EXPECT_NEAR(half / normal, 0.5, 0.05);

    const double silent = loudest(playAndRecord(files.wav(), 0, 1500));
    EXPECT_LT(silent, 0.00006);
}

TEST_F(GstreamerSoundTest, APlayLongAfterTheOpenIsHeardAtOnceFromWhereTheWindowStood)
{
    // The sink's stream is made when the medium loads; a first Play two seconds later must not
    // wait those two seconds. Both from the start and from a place sought while stopped, at the
    // volume set while the window waited.
    struct Case {
        const char* name;
        std::int32_t seekTo;
        int level;
    };
    for (const Case c : {Case{"from the start", 0, 1000}, Case{"after a seek while stopped", 2500, 500}}) {
        SCOPED_TRACE(c.name);
        const MediaHandle h = media::create(nullptr, 0xC00A, files.wav());
        ASSERT_GT(media::getLength(h), 0);
        media::setVolume(h, c.level);
        if (c.seekTo > 0) media::seek(h, c.seekTo);
        SinkMonitor monitor(files.path("monitor.raw"), std::chrono::milliseconds(3000));
        pumpFor(2000);
        const std::size_t playedAt = monitor.position();
        media::play(h);
        pumpFor(1000);
        const std::int32_t position = media::getPosition(h);
        media::close(h);
        pumpFor(100);
        const Samples heard = monitor.samplesFrom(0);

        EXPECT_NEAR(loudest(heard), kWavRms * c.level / 1000, kWavRms * c.level / 1000 * 0.08);
        const auto onset = firstLouder(heard, playedAt, SinkMonitor::kRate / 100, 0.03);
        ASSERT_TRUE(onset) << "nothing was heard in the second after Play";
        const double delayMs = SinkMonitor::millisOf(*onset - playedAt);
        EXPECT_LT(delayMs, 500) << "the sound began " << delayMs << " ms after Play";
        EXPECT_GT(position, c.seekTo + 500);
        EXPECT_LT(position, c.seekTo + 1300);
    }
}

TEST_F(GstreamerSoundTest, AnAviPlaysItsSound)
{
    const Samples heard = playAndRecord(files.avi(), 1000, 1800);
    ASSERT_GT(loudest(heard), 0.015) << "no sound arrived at ci_sink.monitor though PULSE_SERVER is set";
    // Its middle half: no fade at the start or the end.
    const SoundSpan span = soundSpan(heard, SinkMonitor::kRate / 200);
    const std::size_t quarter = span.length() / 4;
    EXPECT_NEAR(pitchHz(slice(heard, span.first + quarter, span.last - quarter), SinkMonitor::kRate), 660.0, 15.0);
}

TEST_F(GstreamerSoundTest, WithoutASoundServerTheMediumStillOpensAndKeepsTime)
{
    // A server that does not answer: the window falls back to a sink that keeps time unheard.
    const std::string saved = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", ("unix:" + files.path("no-server")).c_str(), 1);
    const MediaHandle h = media::create(nullptr, 0xC00A, files.wav());
    EXPECT_NEAR(media::getLength(h), 5000, 30);
    media::play(h);
    pumpFor(1000);
    const std::int32_t position = media::getPosition(h);
    media::close(h);
    setenv("PULSE_SERVER", saved.c_str(), 1);
    EXPECT_GT(position, 600);
    EXPECT_LT(position, 1300);
}

// The sound server goes away while a medium plays and comes back at the same address: the
// window's output fails, and the next play makes a new one that is heard.
TEST_F(GstreamerSoundTest, AfterTheSoundServerRestartsTheNextPlayIsHeard)
{
    const MediaHandle h = media::create(nullptr, 0xC00A, files.mp3());
    pumpFor(300);
    media::play(h);
    pumpFor(300);
    restartSoundServer();
    pumpFor(300);  // the output finds its server gone
    SinkMonitor monitor(files.path("after.raw"), std::chrono::milliseconds(3000));
    media::play(h);
    pumpFor(1000);
    media::seek(h, 0);
    media::play(h);
    pumpFor(500);
    const Samples heard = monitor.samplesFrom(0);
    EXPECT_GT(loudest(heard), kWavRms / 4) << media::getError(h);
    EXPECT_EQ(media::getError(h), "");
    media::close(h);
}

// The server restarts while the medium is held after playing: the dead output shows only when it
// is asked to play again, so that very Play (or Resume) loads the medium afresh where it stood.
TEST_F(GstreamerSoundTest, AfterTheSoundServerRestartsWhileHeldTheFirstPlayIsHeardFromWhereItStood)
{
    struct Case {
        const char* name;
        void (*hold)(MediaHandle);
        void (*go)(MediaHandle);
    };
    for (const Case c : {Case{"paused, then play", media::pause, media::play},
                         Case{"paused, then resume", media::pause, media::resume},
                         Case{"stopped, then play", media::stop, media::play}}) {
        SCOPED_TRACE(c.name);
        const MediaHandle h = media::create(nullptr, 0xC00A, files.mp3());
        ASSERT_GT(media::getLength(h), 0);
        media::play(h);
        pumpFor(600);
        c.hold(h);
        const std::int32_t heldAt = media::getPosition(h);
        restartSoundServer();
        pumpFor(300);
        SinkMonitor monitor(files.path("held.raw"), std::chrono::milliseconds(3000));
        c.go(h);
        pumpFor(1000);
        const std::int32_t position = media::getPosition(h);
        const Samples heard = monitor.samplesFrom(0);
        EXPECT_GT(loudest(heard), kWavRms / 4) << media::getError(h);
        EXPECT_EQ(media::getError(h), "");
        EXPECT_GT(position, heldAt + 500);
        EXPECT_LT(position, heldAt + 1300);
        media::close(h);
        pumpFor(100);
    }
}

}  // namespace
