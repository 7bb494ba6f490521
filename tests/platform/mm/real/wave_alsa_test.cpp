// The wave services on the real ALSA default device of the test bed: what waveOut plays is
// heard on ci_sink.monitor, and waveIn records the default source's 440 Hz sine.

#include "tests/platform/mm/wave_test_support.h"

#include "platform/audio/sample_codec.h"
#include "tests/support/pcm_samples.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "tests/support/work_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

using namespace wave_test;
using platform::audio::PcmFormat;
using testsupport::pitchHz;
using testsupport::rms;
using testsupport::Samples;
using testsupport::SinkMonitor;
using testsupport::slice;
using Clock = std::chrono::steady_clock;

// The path runs from a generated sine through the callback-driven refiller and the device to the
// monitor's recording. Pace, played position and pitch are checked separately, since a stream can
// have the right pitch and still run at the wrong speed.
TEST(WaveOnAlsa, OneSecondOf440HzPlayedThroughWaveOutIsHeardOnTheSinkMonitor)
{
    REQUIRE_TEST_BED();
    const PcmFormat f{22050, 1, 16};
    const WAVEFORMATEX format = pcm(f.rateHz, f.channels, f.bitsPerSample);
    // A query needs no handle, so a format the device refuses fails here, before the monitor is
    // started.
    ASSERT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, {}, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

    const testsupport::WorkDir dir("plyra-wave-alsa");
    SinkMonitor monitor(dir.file("monitor.raw"), std::chrono::seconds(5));
    // Taken before playback starts, so the analysis below skips what the monitor recorded earlier.
    const std::size_t from = monitor.position();

    Refiller player;
    // Two bytes per mono 16-bit frame: 22050 frames make 44100 bytes, one second.
    player.data.resize(std::size_t{f.rateHz} * 2);
    // Amplitude 0.5 gives an rms of about 0.35, well above the 0.2 that marks a window as loud
    // further down.
    for (std::uint32_t i = 0; i < f.rateHz; ++i)
        platform::audio::encodeSample(0.5 * std::sin(2 * std::numbers::pi * 440 * i / f.rateHz), 16,
                                      reinterpret_cast<std::uint8_t*>(&player.data[2 * i]));
    HWAVEOUT h = nullptr;
    // The callback gets the player's address as its instance value, so the player has to outlive
    // the open handle.
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format,
                          {CALLBACK_FUNCTION, 0, &Refiller::proc, reinterpret_cast<std::uintptr_t>(&player)}),
              MMSYSERR_NOERROR);
    const auto start = Clock::now();
    player.start(h);
    ASSERT_TRUE(eventually([&] { return player.done == player.chunks(); }));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(player.error, MMSYSERR_NOERROR);
    EXPECT_GT(seconds, 0.95) << "the last notice comes when the last chunk was heard";
    EXPECT_LT(seconds, 2.0);
    // One percent of 22050 allows the position to be about 220 frames off.
    EXPECT_NEAR(outSamples(h), f.rateHz, f.rateHz * 0.01);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // The end of the tone may reach the monitor after the last notice, so 300 ms more are recorded
    // before the samples are read.
    monitor.waitFor(monitor.position() + SinkMonitor::samplesIn(std::chrono::milliseconds(300)));

    // Tenths of a second: the loud ones hold the tone (their median frequency is taken, so a
    // window that straddles the start or end does not count).
    const Samples heard = monitor.samplesFrom(from);
    const std::size_t window = SinkMonitor::kRate / 10;
    std::vector<double> frequencies;
    for (std::size_t at = 0; at + window <= heard.size(); at += window) {
        const Samples block = slice(heard, at, at + window);
        if (rms(block) > 0.2) frequencies.push_back(pitchHz(block, SinkMonitor::kRate));
    }
    // One second spans ten windows, or nine whole ones when it starts inside a window. Asking for
    // eight leaves room for one more weak window.
    ASSERT_GE(frequencies.size(), 8u) << "about a second was heard";
    std::sort(frequencies.begin(), frequencies.end());
    EXPECT_NEAR(frequencies[frequencies.size() / 2], 440, 5);
}

TEST(WaveOnAlsa, OneSecondRecordedThroughWaveInHoldsTheDefaultSources440Hz)
{
    REQUIRE_TEST_BED();
    const PcmFormat f{8000, 1, 16};
    const WAVEFORMATEX format = pcm(f.rateHz, f.channels, f.bitsPerSample);
    NoticeLog log;
    NoticeThread thread(log);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, inNotify(Mode::thread, log, thread)), MMSYSERR_NOERROR);
    // Eight blocks make one second, which is why the wait below must take more than 0.9 s.
    std::vector<std::vector<char>> blocks(8, std::vector<char>(2000));  // 8 × 125 ms
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    const auto start = Clock::now();
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.waitFor(MM_WIM_DATA, 8));
    EXPECT_GT(std::chrono::duration<double>(Clock::now() - start).count(), 0.9) << "recording is paced";
    EXPECT_EQ(log.headersOf(MM_WIM_DATA).front(), &headers[0]);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);

    std::vector<std::uint8_t> got;
    // Seven blocks remain: 14000 bytes, or 7000 frames, 875 ms of sound.
    for (std::size_t i = 1; i < blocks.size(); ++i) {  // the first may hold the stream's start
        EXPECT_EQ(headers[i].dwBytesRecorded, 2000u);
        got.insert(got.end(), blocks[i].begin(), blocks[i].end());
    }
    const Samples recorded = testsupport::firstChannel(got.data(), got.size() / 2, f);
    EXPECT_NEAR(pitchHz(recorded, f.rateHz), 440, 5);
    // Pitch says nothing about loudness, so a separate check rules out a nearly silent recording.
    EXPECT_GT(rms(recorded), 0.1);
}

}  // namespace
