// What the GStreamer engine really plays, heard on the test bed's sink monitor (ci_sink.monitor).
// These fail, not skip, when the sound server is set and nothing arrives.

#include "media_fixture.h"

#include "platform/media/media_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace media = platform::media;
using media::MediaHandle;
using media_test::pumpFor;

namespace {

class GstreamerSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!media_test::soundServerSet()) GTEST_SKIP() << "no PULSE_SERVER: start the test bed (scripts/test does)";
        media_test::ensureApplication();
    }

    // Plays `path` from its start for `ms` at `level` and returns what the sink played.
    std::vector<std::int16_t> playAndRecord(const std::string& path, int level, int ms)
    {
        const MediaHandle h = media::create(nullptr, 0xC00A, path);
        EXPECT_GT(media::getLength(h), 0);
        media::setVolume(h, level);
        media_test::MonitorRecording recording(files.path("monitor.raw"));
        EXPECT_TRUE(recording.waitUntilRunning(3000)) << "parec delivers nothing from ci_sink.monitor";
        media::play(h);
        pumpFor(ms);
        media::close(h);
        pumpFor(100);
        return recording.finish();
    }

    media_test::MediaFiles files;
};

TEST_F(GstreamerSoundTest, VolumeScalesTheAmplitude_1000IsNormal_2000Twice_0Silent)
{
    // The WAV is a sine at 0.3 of full scale: RMS 0.3 / sqrt(2) * 32767 = 6951 at level 1000.
    const double normal = media_test::loudestRms(playAndRecord(files.wav(), 1000, 1500), 500);
    ASSERT_GT(normal, 100.0) << "no sound arrived at ci_sink.monitor though PULSE_SERVER is set";
    EXPECT_NEAR(normal, 6951.0, 6951.0 * 0.08);

    const double twice = media_test::loudestRms(playAndRecord(files.wav(), 2000, 1500), 500);
    EXPECT_NEAR(twice / normal, 2.0, 0.1);

    const double half = media_test::loudestRms(playAndRecord(files.wav(), 500, 1500), 500);
    EXPECT_NEAR(half / normal, 0.5, 0.05);

    const double silent = media_test::loudestRms(playAndRecord(files.wav(), 0, 1500), 500);
    EXPECT_LT(silent, 2.0);
}

TEST_F(GstreamerSoundTest, APlayLongAfterTheOpenIsHeardAtOnceFromWhereTheWindowStood)
{
    // The sink's stream is made when the medium loads; a first Play two seconds later must not
    // wait those two seconds. Both from the start and from a place sought while stopped, at the
    // volume set while the window waited. At level 1000 the WAV's RMS is 6951 (see above).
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
        media_test::MonitorRecording recording(files.path("monitor.raw"));
        ASSERT_TRUE(recording.waitUntilRunning(3000)) << "parec delivers nothing from ci_sink.monitor";
        pumpFor(2000);
        const std::size_t playedAt = recording.samplesSoFar();
        media::play(h);
        pumpFor(1000);
        const std::int32_t position = media::getPosition(h);
        media::close(h);
        pumpFor(100);
        const std::vector<std::int16_t> heard = recording.finish();

        EXPECT_NEAR(media_test::loudestRms(heard, 500), 6951.0 * c.level / 1000, 6951.0 * c.level / 1000 * 0.08);
        const std::int64_t onset = media_test::firstSoundAt(heard, playedAt, 1000.0);
        ASSERT_GE(onset, 0) << "nothing was heard in the second after Play";
        const std::int64_t delayMs = (onset - static_cast<std::int64_t>(playedAt)) / 48;
        EXPECT_LT(delayMs, 500) << "the sound began " << delayMs << " ms after Play";
        EXPECT_GT(position, c.seekTo + 500);
        EXPECT_LT(position, c.seekTo + 1300);
    }
}

TEST_F(GstreamerSoundTest, AnAviPlaysItsSound)
{
    const std::vector<std::int16_t> heard = playAndRecord(files.avi(), 1000, 1800);
    ASSERT_GT(media_test::loudestRms(heard, 500), 500.0)
        << "no sound arrived at ci_sink.monitor though PULSE_SERVER is set";
    EXPECT_NEAR(media_test::toneFrequency(heard), 660.0, 15.0);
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

}  // namespace
