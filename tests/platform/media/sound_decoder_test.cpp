// The decoding pipeline: media files made at test time decoded through real GStreamer to 16-bit
// frames at their own rate and channels, from a point on, and the media it refuses.

#include "media_fixture.h"

#include "platform/media/sound_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace platform::media;
using media_test::MediaFiles;
using media_test::run;

// Reads block by block until read() returns 0, which stands for the end, for a cancelled decoder
// and for a point past the end alike. The count read() returns is in samples over all channels,
// not in frames.
std::vector<std::int16_t> decodeAll(SoundDecoder& decoder)
{
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(4096);
    while (const std::size_t n = decoder.read(block.data(), block.size()))
        all.insert(all.end(), block.begin(), block.begin() + std::ptrdiff_t(n));
    return all;
}

// Rises through zero of channel `channel` per second, from below -T to above T so that the
// coder's noise around zero does not count: the tone's frequency.
double frequencyOf(const std::vector<std::int16_t>& samples, int channels, int channel, int rateHz)
{
    // A rise counts when the signal has been below -256 and then passes +256. Wobble between the
    // two limits changes nothing, so a run such as -300, 10, -5, 300 is one rise and not two.
    constexpr int kT = 256;
    std::size_t rises = 0;
    bool low = false;
    const std::size_t frames = samples.size() / std::size_t(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // Samples are interleaved, so frame i of a stereo sound has its channels at 2i and 2i + 1.
        const int v = samples[i * channels + channel];
        if (v < -kT) low = true;
        if (v > kT && low) {
            ++rises;
            // Cleared so that the rest of the same half wave is not counted again; the next dip
            // below -kT arms it anew.
            low = false;
        }
    }
    // Rises per frame multiplied by frames per second. Six seconds at 44100 Hz are 264600 frames,
    // and about 2640 rises in them give 440 Hz. Without frames the result is 0, which avoids a
    // division by zero.
    return frames ? double(rises) * rateHz / double(frames) : 0.0;
}

// One medium to make and what its decoding must yield. The expected seconds are the length made
// less startMs: a six second tone opened at 2000 ms leaves 4.0.
struct Case {
    const char* name;
    std::vector<std::string> make;  // the tool's argument vector; "OUT" is the file
    const char* file;
    std::int64_t startMs;
    int rateHz;
    int channels;
    double seconds;    // decoded from the point on
    double tolerance;  // seconds (encoder padding)
    double toneHz;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class SoundDecoderTest : public ::testing::TestWithParam<Case> {
protected:
    MediaFiles files;
};

TEST_P(SoundDecoderTest, DecodesAtTheMediumsOwnRateAndChannelsFromThePoint)
{
    const Case& c = GetParam();
    const std::string out = files.path(c.file);
    // A copy, because the parameter is const and its "OUT" entries have to be replaced by the path
    // of this test's file.
    std::vector<std::string> argv = c.make;
    for (std::string& a : argv)
        if (a == "OUT") a = out;
    run(argv);
    DecoderOpening opening = openSoundDecoder(out, c.startMs);
    // Fatal on purpose: the lines below dereference the decoder.
    ASSERT_EQ(opening.status, DecodeOpen::ok) << opening.error;
    const DecodedFormat format = opening.decoder->format();
    EXPECT_EQ(format.rateHz, c.rateHz);
    EXPECT_EQ(format.channels, c.channels);
    const std::vector<std::int16_t> all = decodeAll(*opening.decoder);
    // The sample count must divide by the channels, or a frame was cut and the channel index in
    // frequencyOf() would no longer match.
    EXPECT_EQ(all.size() % std::size_t(c.channels), 0u);
    const double seconds = double(all.size()) / c.channels / c.rateHz;
    EXPECT_NEAR(seconds, c.seconds, c.tolerance);
    // Measures the channels one by one, so a silent or garbled one cannot hide behind the other.
    // The margin is one percent, 4.4 Hz for a 440 Hz tone. A wrong rate or channel order in the
    // samples would shift the tone well beyond that.
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR(frequencyOf(all, c.channels, ch, c.rateHz), c.toneHz, c.toneHz * 0.01) << "channel " << ch;
}

// Six seconds of a 440 Hz tone as stereo MP3, decoded from the start and from a point on.
const std::vector<std::string> kSixSecondsOfMp3 = {
    "ffmpeg", "-nostdin", "-loglevel",
    "error",  "-y",       "-f",
    "lavfi",  "-i",       "sine=frequency=440:duration=6:sample_rate=44100",
    "-ac",    "2",        "-b:a",
    "128k",   "OUT"};

// The WAV cases are held to a millisecond, while the MP3, Vorbis and AAC ones get more room for
// what their encoders add. The last argument turns the case name into the test name, so names must
// be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Media, SoundDecoderTest,
    ::testing::Values(Case{"mp3_from_the_start", kSixSecondsOfMp3, "t.mp3", 0, 44100, 2, 6.0, 0.06, 440.0},
                      Case{"mp3_from_two_seconds", kSixSecondsOfMp3, "t.mp3", 2000, 44100, 2, 4.0, 0.06, 440.0},
                      Case{"wav_of_24_bits",
                           {"sox", "-n", "-r", "22050", "-c", "1", "-b", "24", "OUT", "synth", "3", "sine", "1000",
                            "vol", "0.5"},
                           "t24.wav",
                           1000,
                           22050,
                           1,
                           2.0,
                           0.001,
                           1000.0},
                      Case{"wav_of_float_samples",
                           {"sox", "-n", "-r", "8000", "-c", "2", "-e", "floating-point", "-b", "32", "OUT", "synth",
                            "2", "sine", "500", "vol", "0.5"},
                           "tf.wav",
                           0,
                           8000,
                           2,
                           2.0,
                           0.001,
                           500.0},
                      Case{"ogg_vorbis",
                           {"sox", "-n", "-r", "48000", "-c", "2", "OUT", "synth", "3", "sine", "660", "vol", "0.5"},
                           "t.ogg",
                           500,
                           48000,
                           2,
                           2.5,
                           0.03,
                           660.0},
                      Case{"film_sound_of_an_mp4",
                           {"ffmpeg",
                            "-nostdin",
                            "-loglevel",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc=duration=3:size=160x120:rate=10",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=880:duration=3",
                            "-c:v",
                            "mpeg4",
                            "-c:a",
                            "aac",
                            "-ar",
                            "32000",
                            "-shortest",
                            "OUT"},
                           "film.mp4",
                           0,
                           32000,
                           1,
                           3.0,
                           0.1,
                           880.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A valid film without a sound track has its own status, no_sound, apart from failed for a text
// file or a missing path. The failed openings must also carry an error text.
TEST(SoundDecoderRefusal, AMediumWithoutSoundAndOneThatIsNoMediumAreTold)
{
    MediaFiles files;
    const std::string film = files.path("silent.mp4");
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc=duration=2:size=160x120:rate=10", "-c:v", "mpeg4", film});
    const DecoderOpening silent = openSoundDecoder(film, 0);
    EXPECT_EQ(silent.status, DecodeOpen::no_sound) << silent.error;
    EXPECT_FALSE(silent.decoder);

    const DecoderOpening text = openSoundDecoder(files.text(), 0);
    EXPECT_EQ(text.status, DecodeOpen::failed);
    EXPECT_FALSE(text.error.empty());
    EXPECT_FALSE(text.decoder);

    const DecoderOpening missing = openSoundDecoder(files.path("no-such-file.mp3"), 0);
    EXPECT_EQ(missing.status, DecodeOpen::failed);
    EXPECT_FALSE(missing.error.empty());
}

TEST(SoundDecoderEnd, APointPastTheEndGivesNoSamplesAndCancelStopsReading)
{
    MediaFiles files;
    // Opening at 60000 ms succeeds although the medium is shorter; the end shows at the first
    // read, which gives 0.
    DecoderOpening past = openSoundDecoder(files.mp3(), 60000);
    ASSERT_EQ(past.status, DecodeOpen::ok) << past.error;
    EXPECT_TRUE(decodeAll(*past.decoder).empty());

    DecoderOpening opening = openSoundDecoder(files.wav(), 0);
    ASSERT_EQ(opening.status, DecodeOpen::ok) << opening.error;
    EXPECT_EQ(opening.decoder->format().durationMs, 5000);
    std::vector<std::int16_t> block(960);
    // One full block is read first, which proves that the decoder was delivering before it was
    // cancelled. It is far less than the five seconds of sound, so the 0 further down cannot come
    // from the end of the file.
    EXPECT_EQ(opening.decoder->read(block.data(), block.size()), block.size());
    std::thread other([&] { opening.decoder->cancel(); });
    // Joined before the next read, so the cancel has surely happened by then. The test thus shows
    // that a cancel lasts for later reads, not that it wakes one that is waiting.
    other.join();
    EXPECT_EQ(opening.decoder->read(block.data(), block.size()), 0u);
}

}  // namespace
