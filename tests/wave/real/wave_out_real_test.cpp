// The raw PCM path through ALSA's default device into the test bed's PulseAudio: a raw file is
// loaded into the wave model and played by the wave-out player to its end, and the sink's
// monitor carries the tone for as long as the file lasts, without a gap.

#include "platform/audio/backend.h"
#include "tests/support/eventually.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "../wave_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using namespace wavetest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A pause and a C (the player's Close) during raw playback of 48 kHz stereo silence the monitor
// within one period of what the device granted, and what was held plays after Restart.
TEST(WaveOutReal, PauseAndCloseDuringARawPlaybackSilenceTheMonitorWithinOnePeriod)
{
    REQUIRE_TEST_BED();
    TempDir dir;
    constexpr int kRate = 48000;
    std::size_t period = 0;  // in the monitor's samples: it runs at 48 kHz too
    {
        platform::audio::DeviceError e;
        auto probe = platform::audio::makeAlsaBackend()->open(platform::audio::Direction::playback, {kRate, 2, 16}, &e);
        ASSERT_TRUE(probe) << e.text;
        period = probe->state().periodFrames;
    }
    ASSERT_GT(period, 0u);

    // 4 s of 1 kHz, stereo, half of full scale.
    Bytes raw(std::size_t{4} * kRate * 4);
    for (int i = 0; i < 4 * kRate; ++i) {
        const auto v =
            static_cast<std::int16_t>(std::lround(16383 * std::sin(2 * std::numbers::pi * 1000 * i / kRate)));
        for (int c = 0; c < 2; ++c) {
            raw[4 * i + 2 * c] = static_cast<std::uint8_t>(v);
            raw[4 * i + 2 * c + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        }
    }
    writeBytes(dir / "tone.pcm", raw);
    SinkMonitor monitor((dir / "monitor.raw").string(), 5s);
    const std::size_t from = monitor.position();

    CWave wave;
    wave.m_rateKHz = 48;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 2;
    wave.Load((dir / "tone.pcm").string());
    CWaveOut player;
    player.SetWave(wave);
    player.SetDevice(CWaveDevice());
    ASSERT_TRUE(player.Open()) << player.GetErrorText();
    ASSERT_TRUE(player.Play(-1, -1)) << player.GetErrorText();
    std::this_thread::sleep_for(800ms);
    const std::size_t paused = monitor.position();
    ASSERT_TRUE(player.Pause());
    std::this_thread::sleep_for(500ms);
    const std::size_t restarted = monitor.position();
    ASSERT_TRUE(player.Restart());
    std::this_thread::sleep_for(800ms);
    const std::size_t closed = monitor.position();
    ASSERT_TRUE(player.Close());
    monitor.waitFor(closed + SinkMonitor::samplesIn(300ms));

    const Samples heard = monitor.samplesFrom(from);
    const std::size_t window = SinkMonitor::samplesIn(5ms);
    const double loud = loudestLevel(heard, window);
    ASSERT_GT(loud, 0.1) << "nothing was heard";
    const std::vector<double> level = levels(heard, window);
    // The first quiet window at or after `at` (in the monitor's samples from `from`).
    const auto quietFrom = [&](std::size_t at) {
        for (std::size_t i = at / window; i < level.size(); ++i)
            if (level[i] < loud / 4) return i * window;
        return level.size() * window;
    };
    const std::size_t slack = window * 2;  // the windows' edges
    const std::size_t silencedByPause = quietFrom(paused - from);
    const std::size_t silencedByClose = quietFrom(closed - from);
    std::printf("period %.1f ms; silent %.1f ms after the pause, %.1f ms after the close\n",
                SinkMonitor::millisOf(period), SinkMonitor::millisOf(silencedByPause - (paused - from)),
                SinkMonitor::millisOf(silencedByClose - (closed - from)));
    EXPECT_LE(silencedByPause, paused - from + period + slack) << "the pause silences within one period";
    EXPECT_LE(silencedByClose, closed - from + period + slack) << "the close silences within one period";
    // Held, not lost: the tone is back after the restart and runs until the close.
    const auto back = firstLouder(heard, restarted - from, window, loud / 4);
    ASSERT_TRUE(back.has_value()) << "the restart is heard";
    EXPECT_GT(silencedByClose, *back + SinkMonitor::samplesIn(600ms)) << "the held sound plays on after the restart";
}

TEST(WaveOutReal, TwoSecondsOfA1kHzRawFilePlayToTheirEndWithoutAGap)
{
    REQUIRE_TEST_BED();
    TempDir dir;

    // 2 s of 1 kHz at 8 kHz mono 16-bit, half of full scale.
    constexpr int kRate = 8000;
    Bytes raw(2 * kRate * 2);
    for (int i = 0; i < 2 * kRate; ++i) {
        const auto v =
            static_cast<std::int16_t>(std::lround(16383 * std::sin(2 * std::numbers::pi * 1000 * i / kRate)));
        raw[2 * i] = static_cast<std::uint8_t>(v);
        raw[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    }
    const fs::path file = dir / "tone.pcm";
    writeBytes(file, raw);

    SinkMonitor monitor((dir / "monitor.raw").string(), 5s);
    const std::size_t from = monitor.position();

    // The main window's sequence for a raw file.
    CWave wave;
    wave.m_rateKHz = 8;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 1;
    wave.Load(file.string());
    CWaveDevice device;
    CWaveOut player;
    ASSERT_TRUE(device.IsOutputFormat(wave));
    player.SetWave(wave);
    player.SetDevice(device);
    ASSERT_TRUE(player.Open()) << player.GetErrorText();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Play(-1, -1)) << player.GetErrorText();
    EXPECT_TRUE(player.IsPlaying());
    eventually([&] { return !player.IsPlaying() && player.IsAtEnd(); }, 10s, 5ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetLastError(), 0u) << player.GetErrorText();
    EXPECT_GT(seconds, 1.9) << "the last chunk comes back when it was heard";
    EXPECT_EQ(player.GetPosition(), 2 * kRate);
    EXPECT_TRUE(player.Close());

    monitor.waitFor(monitor.position() + SinkMonitor::samplesIn(500ms));

    const Samples heard = monitor.samplesFrom(from);
    ASSERT_GT(heard.size(), 48000u * 2);
    constexpr std::size_t kWindow = 48000 / 200;  // 5 ms
    ASSERT_GT(loudestLevel(heard, kWindow), 0.09) << "nothing was heard";
    const SoundSpan span = soundSpan(heard, kWindow);
    const double heardSeconds = double(span.length()) / 48000;
    std::printf("played in %.3f s; tone heard for %.3f s\n", seconds, heardSeconds);
    EXPECT_NEAR(heardSeconds, 2.0, 0.03);
    // No gap: every window between the first and the last loud one is loud too. Those two may
    // hold the tone's start and end in part (a server whose blocks are not 5 ms long starts
    // the tone inside a window), so the check is on the windows between them.
    const std::vector<double> inside = levels(slice(heard, span.first + kWindow, span.last - kWindow), kWindow);
    const double loudest = *std::max_element(inside.begin(), inside.end());
    EXPECT_EQ(std::count_if(inside.begin(), inside.end(), [&](double l) { return l < loudest / 2; }), 0)
        << "windows of 5 ms without the tone inside the playback";
    // And it is the tone: 1 kHz well above its neighbours, at the start, middle and end.
    const std::size_t w = 48000 / 10;
    for (std::size_t at : {span.first, (span.first + span.last) / 2 - w / 2, span.last - w}) {
        const Samples block = slice(heard, at, at + w);
        const double tone = powerAt(block, 1000, 48000);
        EXPECT_GT(tone, 100 * powerAt(block, 700, 48000)) << "at sample " << at;
        EXPECT_GT(tone, 100 * powerAt(block, 1400, 48000)) << "at sample " << at;
    }
}

}  // namespace
