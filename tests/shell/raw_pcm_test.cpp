// The transport on the raw PCM path: the format typed in the window, the length in whole
// seconds, the wave-out player, and the end of the file on the one-second ticks.

#include "raw_pcm_fixture.h"

#include "shell/resource.h"

using namespace platform::ui;

namespace {

TEST_F(RawPcmTest, PlayTakesTheFieldsAndComputesWholeSeconds)
{
    struct Case {
        std::size_t bytes;
        const char *channels, *bits, *kHz;
        int seconds;
    } cases[] = {
        {480000, "1", "16", "8", 30},
        {10584000, "2", "16", "44.1", 60},
        {16000, "1", "16", "8", 1},
        {15999, "1", "16", "8", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        open(pcm("f" + std::to_string(i++) + ".pcm", c.bytes / 2));
        dlg->m_fileBytes = static_cast<std::int32_t>(c.bytes);  // an odd byte count as measured
        setFormat(c.channels, c.bits, c.kHz);
        command(IDC_PLAY);
        EXPECT_EQ(dlg->m_lengthMs, c.seconds);
        EXPECT_EQ(field(IDC_TOTAL_SEC), std::to_string(c.seconds % 60));
        EXPECT_EQ(field(IDC_TOTAL_MIN), std::to_string(c.seconds / 60));
        EXPECT_EQ(dlg->m_posSlider.getRangeMax(), c.seconds);
        EXPECT_EQ(dlg->m_playing, 1);
        EXPECT_EQ(dlg->m_wave.m_rateKHz, static_cast<int>(std::stof(c.kHz)));
        command(IDC_CLOSE);
        EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    }
}

TEST_F(RawPcmTest, PlayingFileGoesToTheDeviceAndTheTicksEndIt)
{
    open(pcm("tone.pcm", 16000 * 2));  // 2 s at 16 kHz
    setFormat("1", "16", "16");
    command(IDC_PLAY);
    ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    EXPECT_EQ(dlg->m_lengthMs, 2);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_animRunning, 1);
    EXPECT_EQ(backend.openedCount(platform::audio::Direction::playback), 1u);
    tick();
    tick();
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "2");
    tick();  // the counter would become 3 > 2
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_elapsed, 0.0);
    EXPECT_EQ(dlg->m_animRunning, 0);
}

TEST_F(RawPcmTest, PauseHoldsTheCounterAndPlayResumes)
{
    open(pcm("p.pcm", 8000 * 10));
    command(IDC_PLAY);
    tick();
    command(IDC_PAUSE);
    EXPECT_EQ(dlg->m_paused, 1);
    EXPECT_EQ(dlg->m_animRunning, 0);
    tick();
    tick();
    EXPECT_EQ(dlg->m_elapsed, 1.0);
    command(IDC_PLAY);  // Paused: restart the player
    EXPECT_EQ(dlg->m_paused, 0);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(dlg->m_animRunning, 1);
    tick();
    EXPECT_EQ(dlg->m_elapsed, 2.0);
    // Playing: Play closes and plays again from the start.
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
}

TEST_F(RawPcmTest, ShortFileIsQueuedWholeAndReportedWithAnEmptyBox)
{
    open(pcm("short.pcm", 4096));  // 8192 bytes: two chunks
    command(IDC_PLAY);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{""});
    EXPECT_EQ(dlg->m_playing, 1);  // the counter runs up to the length as if it had played
}

TEST_F(RawPcmTest, ZeroSecondFileStopsOnTheFirstTick)
{
    open(pcm("empty.pcm", 0));
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_lengthMs, 0);
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
}

TEST_F(RawPcmTest, FieldsOfZeroAreRefusedWithoutACrash)
{
    open(pcm("z.pcm", 8000));
    // A rate so small that the seconds do not fit the 32-bit length is refused the same way.
    for (auto fields :
         {std::array<const char*, 3>{"0", "16", "8"}, std::array<const char*, 3>{"1", "0", "8"},
          std::array<const char*, 3>{"1", "16", "0"}, std::array<const char*, 3>{"1", "16", "0.000000001"},
          std::array<const char*, 3>{"1", "16", "1e-30"}}) {
        SCOPED_TRACE(fields[2]);
        prompt.clear();
        setFormat(fields[0], fields[1], fields[2]);
        command(IDC_PLAY);
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Format non support"});
        EXPECT_EQ(dlg->m_playing, 0);
        EXPECT_EQ(field(IDC_TOTAL_MIN), "0");
    }
}

TEST_F(RawPcmTest, FormatTheDeviceRefusesIsReported)
{
    backend.setAcceptedBits({16});
    open(pcm("eight.pcm", 8000));
    setFormat("1", "8", "8");
    command(IDC_PLAY);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Format non support"});
    EXPECT_EQ(dlg->m_playing, 1);  // the counter runs as if it had played
}

TEST_F(RawPcmTest, UnreadableFileShowsItsFileErrorAndTheCounterRunsOn)
{
    open(pcm("gone.pcm", 8000));
    std::filesystem::remove(folder / "gone.pcm");
    command(IDC_PLAY);
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_NE(prompt.texts()[0].find("gone.pcm"), std::string::npos);
    EXPECT_EQ(dlg->m_playing, 1);
}

TEST_F(RawPcmTest, SeekReleaseRestartsTheCounterAndLeavesTheSound)
{
    open(pcm("s.pcm", 8000 * 5));
    command(IDC_PLAY);
    tick();
    tick();
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    EXPECT_EQ(dlg->m_elapsed, 0.0);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 0);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "1");
}

}  // namespace
