// "SI" and "SD" on media that are neither raw PCM nor 16-bit WAV: the sound decoded through real
// GStreamer from the point reached, re-timed into "<path>x2.pcm" in the medium's own rate and
// channels, which the fields show, and played; a medium without sound or one that does not
// decode says so once and leaves nothing behind.

#include "raw_pcm_fixture.h"

#include "shell/resource.h"
#include "tests/support/command.h"
#include "tests/support/eventually_pumping.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::eventuallyPumping;

std::uintmax_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

// The names in `folder` of results, whole or partial: those with "x2.pcm" in them.
std::vector<std::string> resultsIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find("x2.pcm") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

bool finished(CPlyraDlg& dlg, std::chrono::seconds within = std::chrono::seconds(20))
{
    const bool ended = eventuallyPumping([&] { return !dlg.SpeedChangeRuns(); }, within);
    QCoreApplication::processEvents();  // what the end posted
    return ended;
}

void make(const std::vector<std::string>& argv)
{
    const testsupport::CommandResult r = testsupport::runCommand(argv);
    ASSERT_TRUE(r.ok()) << argv.front() << " failed";
}

std::vector<std::string> ffmpegTone(const std::string& source, const std::vector<std::string>& out)
{
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source};
    argv.insert(argv.end(), out.begin(), out.end());
    return argv;
}

struct MediumCase {
    const char* name;
    const char* file;
    std::vector<std::string> make;  // "OUT" is the file
    int lengthMs;
    double fromSec;
    int command;
    float factor;
    int channels;
    float kHz;
    double toleranceSec;  // of the result's length: the coder's padding, times the factor
};

void PrintTo(const MediumCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpeedMediumTest : public RawPcmTest, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(SpeedMediumTest, IsDecodedFromThePointAndPlaysInItsOwnFormat)
{
    const MediumCase& c = GetParam();
    const std::string path = (folder / c.file).string();
    std::vector<std::string> argv = c.make;
    for (std::string& a : argv)
        if (a == "OUT") a = path;
    ASSERT_NO_FATAL_FAILURE(make(argv));
    engine.setLength(path, c.lengthMs);
    open(path);
    ASSERT_EQ(dlg->m_isPcm, 0);
    auto* w = media();
    dlg->m_elapsed = c.fromSec;  // the point playback has reached
    command(c.command);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    EXPECT_TRUE(w->closed());
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, c.factor);
    EXPECT_EQ(dlg->m_channels, c.channels);
    EXPECT_EQ(dlg->m_bits, 16);
    EXPECT_FLOAT_EQ(dlg->m_kHz, c.kHz);
    EXPECT_EQ(dlg->m_wave.GetFormat().nChannels, c.channels);
    const double rest = c.lengthMs / 1000.0 - c.fromSec;
    const double seconds = double(sizeOf(path + "x2.pcm")) / (2.0 * c.channels * c.kHz * 1000.0);
    EXPECT_NEAR(seconds, c.factor * rest, c.toleranceSec);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Media, SpeedMediumTest,
    ::testing::Values(
        MediumCase{"mp3_from_two_seconds", "tone.mp3",
                   ffmpegTone("sine=frequency=440:duration=6:sample_rate=44100", {"-ac", "2", "-b:a", "128k", "OUT"}),
                   6000, 2.0, IDC_SPEED_UP, 1.33f, 2, 44.1f, 0.1},
        MediumCase{"ogg",
                   "tone.ogg",
                   {"sox", "-n", "-r", "48000", "-c", "2", "OUT", "synth", "3", "sine", "660"},
                   3000,
                   0.0,
                   IDC_SLOW_DOWN,
                   0.8f,
                   2,
                   48.0f,
                   0.05},
        MediumCase{"wav_of_24_bits",
                   "deep.wav",
                   {"sox", "-n", "-r", "22050", "-c", "1", "-b", "24", "OUT", "synth", "3", "sine", "500"},
                   3000,
                   1.0,
                   IDC_SPEED_UP,
                   1.33f,
                   1,
                   22.05f,
                   0.01},
        MediumCase{"film_sound",
                   "film.mp4",
                   {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=duration=3:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=frequency=880:duration=3",
                    "-c:v", "mpeg4", "-c:a", "aac", "-shortest", "OUT"},
                   3000,
                   0.0,
                   IDC_SLOW_DOWN,
                   0.8f,
                   1,
                   44.1f,
                   0.1}),
    [](const ::testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.name); });

TEST_F(RawPcmTest, AMediumWithoutSoundSaysSoOnceAndLeavesNothing)
{
    const std::string path = (folder / "silent.mp4").string();
    ASSERT_NO_FATAL_FAILURE(make({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=duration=2:size=160x120:rate=10", "-c:v", "mpeg4", path}));
    engine.setLength(path, 2000);
    open(path);
    auto* w = media();
    command(IDC_SPEED_UP);
    EXPECT_FALSE(dlg->SpeedChangeRuns());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"'silent.mp4' has no sound."});
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
    EXPECT_EQ(dlg->m_title, "silent");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    EXPECT_FALSE(w->closed());  // the medium stays as it was
}

// C while a long medium is being decoded stops the decoding and the re-timing; no file stays.
TEST_F(RawPcmTest, CancelWhileDecodingLeavesNoFile)
{
    const std::string path = (folder / "long.mp3").string();
    ASSERT_NO_FATAL_FAILURE(
        make(ffmpegTone("sine=frequency=440:duration=900:sample_rate=22050", {"-ac", "1", "-b:a", "32k", path})));
    engine.setLength(path, 900000);
    open(path);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(dlg->SpeedChangeRuns());
    // The result plays as soon as its first bytes are written, under a temporary name that it
    // takes only when done: C comes once it plays, with most of the medium still to decode. The
    // time only bounds a hang (the sanitizers on a loaded machine start the decoder late).
    ASSERT_TRUE(eventuallyPumping([&] { return dlg->m_waveOut.IsPlaying(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(dlg->SpeedChangeRuns());
    command(IDC_CLOSE);
    EXPECT_FALSE(dlg->SpeedChangeRuns());
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
    EXPECT_EQ(resultsIn(folder), std::vector<std::string>{}) << "the partial result stays";
    EXPECT_EQ(dlg->m_stretchPending, 0);
}

// The order of events on an hour of sound: the result plays while the medium is still being
// decoded and re-timed, the writer ahead of the player; pause and the skips (within what is written)
// work on it; C stops the player and the writer, no file stays, and the medium is current again.
TEST_F(RawPcmTest, AnHourOfSoundPlaysBeforeItIsAllDecodedAndCStopsBoth)
{
    const std::string path = (folder / "hour.mp3").string();
    ASSERT_NO_FATAL_FAILURE(
        make(ffmpegTone("sine=frequency=440:duration=3600:sample_rate=8000", {"-ac", "1", "-b:a", "8k", path})));
    engine.setLength(path, 3600000);
    open(path);
    const auto pressed = std::chrono::steady_clock::now();
    command(IDC_SPEED_UP);
    ASSERT_TRUE(eventuallyPumping([&] { return dlg->m_waveOut.IsPlaying(); }, std::chrono::seconds(5)));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count();
    std::cout << "first chunk queued " << ms << " ms after SI\n";
    EXPECT_TRUE(dlg->SpeedChangeRuns()) << "the decoding is still under way";
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm")) << "the result has its name only when done";
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    EXPECT_EQ(dlg->m_channels, 1);
    EXPECT_FLOAT_EQ(dlg->m_kHz, 8.0f);
    EXPECT_LT(dlg->m_wave.GetNumSamples(), std::uint64_t(3600 * 8000)) << "less than the whole is written yet";

    // The player follows the writer: what it holds grows while it plays.
    const std::uint64_t first = dlg->m_wave.GetNumSamples();
    ASSERT_TRUE(
        eventuallyPumping([&] { return dlg->m_wave.GetNumSamples() > first + 8000 * 30; }, std::chrono::seconds(10)));
    hear(1000);
    tick();
    EXPECT_EQ(dlg->m_playing, 1);
    command(IDC_FORWARD);  // within what is written
    EXPECT_NEAR(dlg->m_elapsed, 6.0, 0.05);
    command(IDC_PAUSE);
    EXPECT_EQ(dlg->m_paused, 1);
    command(IDC_PAUSE);
    EXPECT_EQ(dlg->m_paused, 0);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());

    command(IDC_CLOSE);
    EXPECT_FALSE(dlg->SpeedChangeRuns());
    EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
    EXPECT_EQ(dlg->m_curPath, path) << "the medium re-timed is the current one again";
    EXPECT_EQ(dlg->m_isPcm, 0);
    EXPECT_EQ(resultsIn(folder), std::vector<std::string>{}) << "the partial result stays";
}

// A result heard while it is written goes on playing when the writer is done, with its final
// length shown and its name given.
TEST_F(RawPcmTest, TheResultPlayingWhileWrittenShowsItsFinalLength)
{
    const std::string path = (folder / "song.mp3").string();
    ASSERT_NO_FATAL_FAILURE(
        make(ffmpegTone("sine=frequency=440:duration=120:sample_rate=22050", {"-ac", "2", "-b:a", "64k", path})));
    engine.setLength(path, 120000);
    open(path);
    command(IDC_SLOW_DOWN);
    ASSERT_TRUE(eventuallyPumping([&] { return dlg->m_waveOut.IsPlaying(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(finished(*dlg));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(dlg->ResultWhileWritten(), CStretchedPlayback::State::idle);
    const std::uintmax_t bytes = sizeOf(path + "x2.pcm");
    EXPECT_EQ(dlg->m_fileBytes, std::int64_t(bytes));
    EXPECT_EQ(dlg->m_wave.GetNumBytes(), bytes);
    EXPECT_EQ(dlg->m_lengthMs, int(bytes / (2 * 2 * 22050)));  // 0.8 × 120 s: 96 s
    EXPECT_NEAR(dlg->m_lengthMs, 96, 1);
    EXPECT_EQ(field(IDC_TOTAL_MIN), "1");
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_playing, 1);
}

}  // namespace

// SI and SD start where the sound is at the press: the raw player's position, or the media
// window's, not where the last one-second tick found it.
TEST_F(RawPcmTest, SpeedButtonsStartWhereTheSoundIsAtThePress)
{
    // Raw PCM: 3.37 s heard, the last tick at 2 s.
    const std::string raw = pcm("long.pcm", 8000 * 6);
    open(raw);
    command(IDC_PLAY);
    hear(2000);
    tick();
    hear(1370);
    command(IDC_SLOW_DOWN);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_NEAR(dlg->m_stretchStart, 3.37, 0.002);
    EXPECT_NEAR(double(sizeOf(raw + "x2.pcm")) / 2, (6 - 3.37) * 8000 * 0.8, 100) << "frames of the result";

    // A 16-bit WAV file in the media window: at 2.5 s, the last tick at 1 s.
    const std::string wav = (folder / "tone.wav").string();
    ASSERT_NO_FATAL_FAILURE(make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "6", "sine", "440"}));
    engine.setLength(wav, 6000);
    open(wav);
    command(IDC_PLAY);
    media()->setPosition(1000);
    tick();
    media()->setPosition(2500);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_FLOAT_EQ(dlg->m_stretchStart, 2.5f);
    EXPECT_NEAR(double(sizeOf(wav + "x2.pcm")) / 2, (6 - 2.5) * 8000 * 1.33, 100) << "frames of the result";
}
