// The live feed of the wave-out player: the loop's seam (the wave's own frames up to the loop's
// end, a cross-fade without a click, then the loop's start again), the wave frame of each output
// frame round the loop and at a tempo, and the end of the sound through the engine.

#include "wave_test_util.h"

#include "wave/WaveFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace wavetest;

constexpr int kRateHz = 8000;
constexpr double kToneHz = 440;
constexpr double kAmplitude = 10000;

std::int16_t toneAt(std::int64_t frame)
{
    return static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * kToneHz * double(frame) / kRateHz)));
}

// `seconds` of the tone, 8 kHz mono.
CWave toneWave(int seconds)
{
    Bytes bytes(std::size_t(seconds) * kRateHz * 2);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        const auto s = static_cast<std::uint16_t>(toneAt(std::int64_t(i)));
        bytes[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
    }
    return waveOf(bytes);
}

// `frames` frames of `feed`, filled in pieces of `piece` as the player's chunks ask for them.
std::vector<std::int16_t> fill(CWaveFeed& feed, const CWave& wave, std::size_t frames, std::size_t piece = 2048)
{
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> chunk(piece);
    while (out.size() < frames) {
        const std::size_t got = feed.Fill(wave, wave.GetNumBytes(), chunk);
        if (got == 0) break;
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
    }
    return out;
}

int largestStep(const std::vector<std::int16_t>& samples)
{
    int largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

TEST(WaveFeed, TheLoopPlaysTheWaveToItsEndThenFadesIntoItsStartInPhaseWithoutAClickOrADip)
{
    const CWave wave = toneWave(3);
    // Ends whose tone is far apart, 0.44 of a period: a plain jump from B to A would be a step of
    // most of the range, and a fade between them a dip to near silence.
    const WaveLoop loop{8003, 16011};
    ASSERT_GT(std::abs(toneAt(loop.toFrame) - toneAt(loop.fromFrame)), 8000);
    const std::int64_t start = 4000;
    CWaveFeed feed(1, kRateHz, WaveLiveSettings{1.0, loop}, start);
    const std::int64_t firstPass = loop.toFrame - start;
    const std::vector<std::int16_t> out =
        fill(feed, wave, std::size_t(firstPass + 3 * (loop.toFrame - loop.fromFrame)));
    for (std::int64_t i = 0; i < firstPass; ++i)
        ASSERT_EQ(out[std::size_t(i)], toneAt(start + i)) << "the wave's own frames up to the loop's end: " << i;

    // The start the rounds take moved by at most kLoopAlignMs, to where the tone is in phase.
    const WaveFeedMap& map = feed.Map();
    const std::int64_t aligned = map.loop.fromFrame;
    EXPECT_LE(std::abs(aligned - loop.fromFrame), kRateHz * kLoopAlignMs / 1000);
    EXPECT_EQ(map.loop.toFrame, loop.toFrame);
    const std::int64_t length = loop.toFrame - aligned;
    ASSERT_GE(out.size(), std::size_t(firstPass + 3 * length)) << "a loop never ends";
    const std::int64_t fade = kRateHz * kLoopSeamMs / 1000;
    for (int round = 0; round < 3; ++round) {
        const std::int64_t from = firstPass + round * length;
        for (std::int64_t k = fade; k < length; ++k)
            ASSERT_EQ(out[std::size_t(from + k)], toneAt(aligned + k)) << "round " << round << ", frame " << k;
    }
    // The tone's own largest step is 2π × 440 / 8000 of its amplitude (3456); the seams add none.
    EXPECT_LE(largestStep(out), 3500);
    // Nor a dip: every 5 ms (two periods and more) keeps the tone's level.
    for (std::size_t at = 0; at + 40 <= out.size(); at += 20) {
        double sum = 0;
        for (std::size_t i = at; i < at + 40; ++i)
            sum += double(out[i]) * out[i];
        ASSERT_GT(std::sqrt(sum / 40), 0.9 * kAmplitude / std::sqrt(2.0)) << "a dip at frame " << at;
    }
    EXPECT_FALSE(feed.AtEnd());

    EXPECT_EQ(map.WaveFrameAt(0), start);
    EXPECT_EQ(map.WaveFrameAt(firstPass - 1), loop.toFrame - 1);
    EXPECT_EQ(map.WaveFrameAt(firstPass), aligned);
    EXPECT_EQ(map.WaveFrameAt(firstPass + 2 * length + 5), aligned + 5);
}

TEST(WaveFeed, AtATempoTheOutputLastsTheInputOverTheRateAndMapsBackToTheWave)
{
    const CWave wave = toneWave(2);
    for (const double rate : {0.25, 1.33, 4.0}) {
        SCOPED_TRACE(rate);
        CWaveFeed feed(1, kRateHz, WaveLiveSettings{rate, {}}, kRateHz / 2);
        const std::vector<std::int16_t> out = fill(feed, wave, std::size_t(20 * kRateHz), 1000);
        EXPECT_TRUE(feed.AtEnd());
        // 1.5 s of the wave left.
        EXPECT_NEAR(double(out.size()), 1.5 * kRateHz / rate, 2);
        EXPECT_EQ(feed.Map().WaveFrameAt(0), kRateHz / 2);
        EXPECT_NEAR(feed.Map().WaveFrameAt(std::int64_t(800 / rate)), kRateHz / 2 + 800, 1);
        // The pitch is kept: as many rising zero crossings per second of output as the tone has.
        int rising = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
            rising += out[i - 1] < 0 && out[i] >= 0;
        EXPECT_NEAR(rising / (double(out.size()) / kRateHz), kToneHz, 5);
    }
}

TEST(WaveFeed, APitchShiftMovesTheToneByItsRatioAndKeepsTheTempo)
{
    const CWave wave = toneWave(3);
    struct Case {
        int semitones;
        double rate;
    } cases[] = {{7, 1.0}, {-12, 1.0}, {12, 1.33}, {1, 0.5}};
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.semitones << " semitones at " << c.rate);
        CWaveFeed feed(1, kRateHz, WaveLiveSettings{c.rate, {}, c.semitones}, 0);
        const std::vector<std::int16_t> out = fill(feed, wave, std::size_t(30 * kRateHz), 1000);
        EXPECT_TRUE(feed.AtEnd());
        EXPECT_NEAR(double(out.size()), 3.0 * kRateHz / c.rate, 0.01 * kRateHz);
        // The pitch of the middle second, from its rising zero crossings, interpolated.
        const std::size_t from = out.size() / 2 - kRateHz / 2;
        std::vector<double> crossings;
        for (std::size_t i = from; i < from + kRateHz; ++i)
            if (out[i - 1] < 0 && out[i] >= 0)
                crossings.push_back(double(i - 1) + double(-out[i - 1]) / (out[i] - out[i - 1]));
        ASSERT_GE(crossings.size(), 100u);
        const double hz = double(crossings.size() - 1) * kRateHz / (crossings.back() - crossings.front());
        EXPECT_NEAR(hz, kToneHz * std::exp2(c.semitones / 12.0), 1.0);
    }
}

}  // namespace
