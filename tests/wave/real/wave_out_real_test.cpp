// The raw PCM path through ALSA's default device into the test bed's PulseAudio: a raw file is
// loaded into the wave model and played by the wave-out player to its end, and the sink's
// monitor (recorded by parecord) carries the tone for as long as the file lasts, without a gap.

#include "tests/support/command.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "../wave_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace wavetest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The first channel of any sound file as mono 16-bit samples at `rate`, decoded by sox.
std::vector<std::int16_t> decode(const fs::path& file, int rate)
{
    const fs::path raw = file.string() + ".raw";
    if (!testsupport::runCommand({"sox", "-q", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r",
                                  std::to_string(rate), raw.string(), "remix", "1"})
             .ok())
        return {};
    const Bytes bytes = readFile(raw);
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return s;
}

// RMS of each 5 ms window.
std::vector<double> windowLevels(const std::vector<std::int16_t>& s, int rate)
{
    const std::size_t w = static_cast<std::size_t>(rate / 200);
    std::vector<double> rms;
    for (std::size_t i = 0; i + w <= s.size(); i += w) {
        double sum = 0;
        for (std::size_t j = i; j < i + w; ++j)
            sum += double(s[j]) * s[j];
        rms.push_back(std::sqrt(sum / w));
    }
    return rms;
}

// Power at one frequency (Goertzel).
double power(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double hz, int rate)
{
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double a = 0, b = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

TEST(WaveOutReal, TwoSecondsOfA1kHzRawFilePlayToTheirEndWithoutAGap)
{
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test bed's sound server (scripts/lib/testbed.sh)";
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
    writeFile(file, raw);

    const fs::path monitor = dir / "monitor.wav";
    std::vector<std::string> args = {
        "parecord",      "-d", "ci_sink.monitor", "--rate=48000", "--channels=1", "--format=s16le", "--file-format=wav",
        monitor.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t recorder = 0;
    ASSERT_EQ(::posix_spawnp(&recorder, "parecord", nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(500ms);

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
    const auto deadline = start + 10s;
    while ((player.IsPlaying() || !player.IsAtEnd()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetLastError(), 0u) << player.GetErrorText();
    EXPECT_GT(seconds, 1.9) << "the last chunk comes back when it was heard";
    EXPECT_EQ(player.GetPosition(), 2 * kRate);
    EXPECT_TRUE(player.Close());

    std::this_thread::sleep_for(500ms);
    ::kill(recorder, SIGINT);
    int status = 0;
    ::waitpid(recorder, &status, 0);

    const std::vector<std::int16_t> heard = decode(monitor, 48000);
    ASSERT_GT(heard.size(), 48000u * 2);
    const std::vector<double> levels = windowLevels(heard, 48000);
    double loudest = 0;
    for (double l : levels)
        loudest = std::max(loudest, l);
    ASSERT_GT(loudest, 3000.0) << "nothing was heard";
    std::size_t first = levels.size(), last = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] > loudest / 10) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    const double heardSeconds = double(last - first) * 0.005;
    std::printf("played in %.3f s; tone heard for %.3f s\n", seconds, heardSeconds);
    EXPECT_NEAR(heardSeconds, 2.0, 0.03);
    // No gap: every window between the first and the last loud one is loud too.
    std::size_t quiet = 0;
    for (std::size_t i = first; i < last; ++i)
        quiet += levels[i] < loudest / 2;
    EXPECT_EQ(quiet, 0u) << "windows of 5 ms without the tone inside the playback";
    // And it is the tone: 1 kHz well above its neighbours, at the start, middle and end.
    const std::size_t w = 48000 / 10;
    for (std::size_t at : {first * 240, (first + last) * 120 - w / 2, last * 240 - w}) {
        const double tone = power(heard, at, at + w, 1000, 48000);
        EXPECT_GT(tone, 100 * power(heard, at, at + w, 700, 48000)) << "at sample " << at;
        EXPECT_GT(tone, 100 * power(heard, at, at + w, 1400, 48000)) << "at sample " << at;
    }
}

}  // namespace
