// "SI" and "SD": the current sound re-timed from the point reached into "<path>x2.pcm", then
// opened on the raw PCM path and played.

#include "raw_pcm_fixture.h"

#include "shell/resource.h"

#include <filesystem>

using namespace platform::ui;

namespace {

std::uintmax_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

TEST_F(RawPcmTest, SpeedUpRetimesFromTheStartAndPlaysTheResult)
{
    const std::string path = pcm("voice.pcm", 8000 * 3);  // 3 s at the default 8 kHz
    open(path);
    command(IDC_SPEED_UP);
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, 1.33f);
    EXPECT_FLOAT_EQ(dlg->m_speedUpFactor, 1.33f);
    EXPECT_EQ(dlg->m_title, "TIME");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_fileName, path + "x2.pcm");
    EXPECT_EQ(dlg->m_fileExt, "pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    // About 1.33 times as many samples from the start on.
    const auto bytes = sizeOf(path + "x2.pcm");
    EXPECT_EQ(bytes, static_cast<std::uintmax_t>(static_cast<std::int64_t>(24000 * 1.33f) * 2));
    EXPECT_EQ(dlg->m_fileBytes, static_cast<std::int32_t>(bytes));
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_lengthMs, 3);   // 63 840 bytes at 8 kHz: 3.99 s, whole seconds
    EXPECT_EQ(dlg->m_playCount, 1);  // the playlist is not touched
}

TEST_F(RawPcmTest, SlowDownFromThePointReachedWritesTheRest)
{
    const std::string path = pcm("long.pcm", 8000 * 4);
    open(path);
    command(IDC_PLAY);
    tick();
    tick();  // two seconds of four reached
    command(IDC_SLOW_DOWN);
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, 0.8f);
    EXPECT_FLOAT_EQ(dlg->m_stretchStart, 2.0f);
    const std::int64_t all = static_cast<std::int64_t>(32000 * 0.8f);
    const auto bytes = static_cast<std::int64_t>(sizeOf(path + "x2.pcm"));
    EXPECT_NEAR(bytes / 2, all / 2, 2);  // the half after the point reached
    EXPECT_EQ(dlg->m_playing, 1);
}

TEST_F(RawPcmTest, SecondSpeedChangeAppendsTheSuffixAgain)
{
    const std::string path = pcm("twice.pcm", 8000 * 2);
    open(path);
    command(IDC_SPEED_UP);
    command(IDC_SPEED_UP);
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcmx2.pcm");
    EXPECT_GT(sizeOf(path + "x2.pcmx2.pcm"), sizeOf(path + "x2.pcm"));
}

TEST_F(RawPcmTest, SpeedButtonsIgnoreWhatTheyCannotRetime)
{
    command(IDC_SPEED_UP);  // nothing loaded
    EXPECT_EQ(dlg->m_title, "");
    open(file("song.mp3", 5000));
    command(IDC_SLOW_DOWN);  // neither raw PCM, the recording nor "wav"
    EXPECT_EQ(dlg->m_title, "song");
    open(file("LOUD.WAV", 5000));
    command(IDC_SPEED_UP);  // "WAV" in capitals is not "wav"
    EXPECT_EQ(dlg->m_title, "LOUD");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    // Raw PCM whose format gives no length in seconds: no channels, or a rate so small that the
    // seconds do not fit the 32-bit length.
    const std::string raw = pcm("odd.pcm", 8000);
    open(raw);
    for (auto [channels, kHz] : {std::pair{0, 8.0f}, std::pair{1, 1e-9f}}) {
        dlg->m_channels = channels;
        dlg->m_kHz = kHz;
        command(IDC_SPEED_UP);
        EXPECT_EQ(dlg->m_title, "odd") << channels << " " << kHz;
        EXPECT_FALSE(std::filesystem::exists(raw + "x2.pcm"));
    }
}

TEST_F(RawPcmTest, WavFileIsRetimedWithItsMediaLengthInSeconds)
{
    const std::string path = pcm("clip.wav", 8000 * 3);
    engine.setLength(path, 3000);
    open(path);
    ASSERT_EQ(dlg->m_isPcm, 0);
    auto* w = media();
    command(IDC_SPEED_UP);
    EXPECT_TRUE(w->closed());
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    EXPECT_GT(sizeOf(path + "x2.pcm"), 0u);
}

TEST_F(RawPcmTest, RecordingIsRetimedAtItsOwnRate)
{
    const std::string path = pcm("take.pcm", 8000);
    open(path);
    dlg->m_title = "REC";
    command(IDC_SPEED_UP);
    EXPECT_FLOAT_EQ(dlg->m_kHz, 22.0f);
    EXPECT_EQ(field(IDC_KHZ), "22");
}

}  // namespace
