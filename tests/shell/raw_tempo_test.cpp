// The live tempo and the loop on the raw PCM path, on the virtual device with a driven clock:
// the wave-out player re-times the file, the position stays in the file's own time, the wave's
// own tempo gives the file's bytes again, and the loop keeps the sound between its marks.

#include "raw_pcm_fixture.h"

#include "tests/support/file_bytes.h"

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace platform::ui;
using platform::audio::Direction;

namespace {

constexpr int kRateHz = 8000;

class RawTempoTest : public RawPcmTest {
protected:
    // A 10 s mono file at 8 kHz, playing.
    void play()
    {
        fullLevel();
        open(pcm("ramp.pcm", 10 * kRateHz));
        setFormat("1", "16", "8");
        command(IDC_PLAY);
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    }
    std::int64_t frame() { return dlg->m_waveOut.GetWaveFrame(); }
    testsupport::Bytes heardBytes() { return backend.record(Direction::playback).heardBytes; }
};

TEST_F(RawTempoTest, TheKeysRetimeTheFileAndItsPositionRunsInItsOwnTime)
{
    play();
    hear(1000);
    for (int i = 0; i < 3; ++i)
        command(ID_TEMPO_FASTER);
    EXPECT_EQ(dlg->CurrentTempo(), 1.33);
    EXPECT_EQ(field(IDC_TITLE), "X1.33");
    EXPECT_EQ(dlg->m_waveOut.GetLive().rate, 1.33);

    // 3 s heard are 4 s of the file, within the engine's timing (a few ms).
    const std::int64_t before = frame();
    EXPECT_NEAR(before, kRateHz, kRateHz / 100) << "the change started from where the sound was";
    hear(3000);
    EXPECT_NEAR(double(frame() - before) / (3 * kRateHz), 1.33, 0.01);
    tick();
    EXPECT_NEAR(dlg->m_elapsed, 1 + 3 * 1.33, 0.05);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 4);

    // BACK goes back 5 s of the file and plays on at the tempo.
    command(IDC_BACK);
    EXPECT_NEAR(frame(), 0, kRateHz / 100);
    hear(1000);
    EXPECT_NEAR(double(frame()) / kRateHz, 1.33, 0.02);

    // At the file's own tempo the device gets the file's own bytes again, from where it was.
    const std::int64_t at = frame();
    const std::size_t heardBefore = heardBytes().size();
    command(ID_TEMPO_NORMAL);
    EXPECT_TRUE(dlg->m_waveOut.GetLive().IsPlain());
    EXPECT_EQ(field(IDC_TITLE), "X1.00");
    hear(1000);
    const testsupport::Bytes heard = heardBytes();
    const testsupport::Bytes bytes = testsupport::readBytes((folder / "ramp.pcm").string());
    ASSERT_GE(heard.size(), heardBefore + 2 * kRateHz);
    EXPECT_TRUE(std::equal(heard.begin() + std::ptrdiff_t(heardBefore),
                           heard.begin() + std::ptrdiff_t(heardBefore) + 2 * kRateHz,
                           bytes.begin() + std::ptrdiff_t(at) * 2));
    EXPECT_EQ(frame(), at + kRateHz);
}

TEST_F(RawTempoTest, AChangeWhilePausedWaitsForTheResumeAndStartsWhereTheSoundStood)
{
    play();
    hear(1000);
    command(IDC_PAUSE);
    const std::int64_t held = frame();
    const std::size_t heardBefore = heardBytes().size();
    command(ID_TEMPO_FASTER);
    command(ID_PITCH_UP);
    EXPECT_TRUE(dlg->m_waveOut.IsPaused());
    EXPECT_EQ(frame(), held);
    backend.advanceMs(300);
    EXPECT_EQ(heardBytes().size(), heardBefore) << "a change while paused played";
    command(IDC_PAUSE);
    hear(1000);
    EXPECT_NEAR(double(frame() - held) / kRateHz, 1.1, 0.02);
}

TEST_F(RawTempoTest, TheDesktopsSlowestAndFastestRatesPlayAndAreNeverSilent)
{
    play();
    CPlyraDesktop player(*dlg);
    for (const double rate : {0.25, 4.0}) {
        SCOPED_TRACE(rate);
        player.setRate(rate);
        EXPECT_EQ(player.rate(), rate);
        const std::int64_t before = frame();
        const std::size_t heardBefore = heardBytes().size();
        hear(1000);
        EXPECT_NEAR(double(frame() - before) / kRateHz, rate, rate * 0.02);
        // The ramp rises through its whole range every 68 ms: every 100 ms heard holds a loud
        // sample.
        const testsupport::Bytes heard = heardBytes();
        constexpr std::size_t kPiece = kRateHz / 10 * 2;
        for (std::size_t at = heardBefore; at + kPiece <= heard.size(); at += kPiece) {
            int loudest = 0;
            for (std::size_t i = at; i < at + kPiece; i += 2)
                loudest = std::max(loudest, std::abs(int(std::int16_t(heard[i] | heard[i + 1] << 8))));
            ASSERT_GT(loudest, 2000) << "silent at byte " << at;
        }
    }
}

TEST_F(RawTempoTest, ThePitchKeysMoveTheToneAndKeepThePositionsPace)
{
    // A 440 Hz sine, 10 s.
    std::vector<std::int16_t> tone(10 * kRateHz);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * M_PI * 440 * double(i) / kRateHz)));
    const std::string path = (folder / "tone.pcm").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
    open(path);
    setFormat("1", "16", "8");
    command(IDC_PLAY);
    hear(500);
    for (int i = 0; i < 7; ++i)
        command(ID_PITCH_UP);
    EXPECT_EQ(dlg->CurrentPitch(), 7);
    EXPECT_EQ(dlg->m_waveOut.GetLive().semitones, 7);
    EXPECT_EQ(field(IDC_TITLE), "PITCH +7");
    const std::int64_t before = frame();
    const std::size_t heardBefore = heardBytes().size();
    hear(2000);
    EXPECT_NEAR(double(frame() - before) / kRateHz, 2.0, 0.03) << "the tempo is kept";
    // The pitch heard: rising zero crossings of the second half second on.
    const testsupport::Bytes heard = heardBytes();
    std::vector<double> crossings;
    auto sample = [&](std::size_t i) { return int(std::int16_t(heard[2 * i] | heard[2 * i + 1] << 8)); };
    for (std::size_t i = heardBefore / 2 + kRateHz / 2; i < heard.size() / 2; ++i)
        if (sample(i - 1) < 0 && sample(i) >= 0)
            crossings.push_back(double(i - 1) + double(-sample(i - 1)) / (sample(i) - sample(i - 1)));
    ASSERT_GE(crossings.size(), 100u);
    EXPECT_NEAR(double(crossings.size() - 1) * kRateHz / (crossings.back() - crossings.front()), 659.26, 1.0);

    command(ID_TEMPO_NORMAL);
    EXPECT_TRUE(dlg->m_waveOut.GetLive().IsPlain());
    EXPECT_EQ(field(IDC_TITLE), "X1.00 PITCH 0");
}

TEST_F(RawTempoTest, TheLoopPlaysTheStretchBetweenItsMarksAtTheTempo)
{
    play();
    hear(1000);
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP FROM 0:01");
    hear(1500);
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP 0:01-0:02");
    const WaveLoop loop = dlg->m_waveOut.GetLive().loop;
    EXPECT_EQ(loop.fromFrame, kRateHz);
    EXPECT_EQ(loop.toFrame, kRateHz * 5 / 2);
    // From the loop's start again at once, then round and round, at the tempo too.
    EXPECT_EQ(frame(), loop.fromFrame);
    command(ID_TEMPO_FASTER);
    for (int i = 0; i < 16; ++i) {
        hear(250);
        const std::int64_t at = frame();
        ASSERT_GE(at, loop.fromFrame - kRateHz * kLoopAlignMs / 1000) << i;  // its start placed in phase
        ASSERT_LT(at, loop.toFrame) << i;
    }
    tick();
    EXPECT_GE(dlg->m_elapsed, 1.0);
    EXPECT_LT(dlg->m_elapsed, 2.5);
    EXPECT_EQ(dlg->m_playing, 1);

    // Off again: the file plays on from where the loop was.
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP OFF");
    EXPECT_FALSE(dlg->m_waveOut.GetLive().loop.IsSet());
    hear(2000);
    EXPECT_GT(frame(), loop.toFrame);
}

TEST_F(RawTempoTest, EightBitSamplesKeepTheirOwnTempoAndPitchAndTheTitleSaysSo)
{
    open(pcm("bytes.pcm", 4 * kRateHz));
    setFormat("1", "8", "8");
    command(IDC_PLAY);
    ASSERT_EQ(dlg->m_wave.GetFormat().wBitsPerSample, 8);
    command(ID_TEMPO_FASTER);
    EXPECT_EQ(field(IDC_TITLE), "X1.00");
    command(ID_PITCH_UP);
    EXPECT_EQ(field(IDC_TITLE), "PITCH 0");
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "PITCH 0") << "no loop to mark";
    EXPECT_TRUE(dlg->m_waveOut.GetLive().IsPlain());
}

}  // namespace
