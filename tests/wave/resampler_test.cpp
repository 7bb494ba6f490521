// The resampler of the live pitch shift: a tone comes out at exactly its frequency times the
// step, nothing above the new band folds back, the length follows the step, the channels stay
// apart, and the same output comes whatever pieces the input and the output are handed in.

#include "wave/Resampler.h"

#include "stretch_fixture.h"
#include "tone_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace stretchtest;

constexpr double kRate = 44100.0;

Samples Resample(const Samples& input, int channels, double step, std::size_t piece = 1 << 20,
                 std::size_t takePiece = 1 << 20)
{
    CResampler resampler(channels);
    resampler.SetStep(step);
    Samples out;
    std::vector<std::int16_t> buffer(takePiece * channels);
    const auto drain = [&] {
        while (const std::size_t got = resampler.Take(buffer))
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    };
    const std::size_t frames = input.size() / channels;
    for (std::size_t at = 0; at < frames; at += piece) {
        const std::size_t n = std::min(piece, frames - at);
        resampler.Put(std::span<const std::int16_t>(input.data() + at * channels, n * channels));
        drain();
    }
    resampler.Finish();
    EXPECT_EQ(resampler.ReadyFrames() * channels, [&] {
        CResampler copy = resampler;
        std::size_t all = 0;
        while (const std::size_t got = copy.Take(buffer))
            all += got;
        return all;
    }());
    drain();
    return out;
}

double Level(const Samples& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(ResamplerTest, AToneComesOutAtItsFrequencyTimesTheStepWithinAHundredthOfACent)
{
    const Samples tone = Tone(440, kRate, static_cast<std::size_t>(kRate * 3), 12000);
    for (const int semitones : {1, -1, 7, -7, 12, -12}) {
        SCOPED_TRACE(semitones);
        const double step = std::exp2(semitones / 12.0);
        const Samples out = Resample(tone, 1, step);
        const double expected = 440 * step;
        const double heard = ToneFrequency(out, 1, 0, 2000, out.size() - 2000, expected, kRate);
        EXPECT_NEAR(Cents(heard, expected), 0.0, 0.01);
        EXPECT_NEAR(Level(out, 2000, out.size() - 2000), 12000 / std::sqrt(2.0), 12000 * 0.01);
    }
}

TEST(ResamplerTest, WhatLiesAboveTheNewBandDoesNotFoldBack)
{
    // At step 2 the output's band ends at 11,025 Hz: a 15 kHz tone would fold back to 14.1 kHz.
    const Samples high = Tone(15000, kRate, 44100, 16000);
    const Samples out = Resample(high, 1, 2.0);
    EXPECT_LT(Level(out, 200, out.size() - 200), 16000 * std::pow(10.0, -80 / 20.0));
    // Just inside the band it passes at its level.
    const Samples inside = Tone(4000, kRate, 44100, 16000);
    const Samples kept = Resample(inside, 1, 2.0);
    EXPECT_NEAR(Level(kept, 200, kept.size() - 200), 16000 / std::sqrt(2.0), 16000 * 0.01);
}

TEST(ResamplerTest, TheLengthFollowsTheStepAndStepOneCopiesTheInput)
{
    const Samples noise = Noise(10000, 20000, 7);
    for (const double step : {0.5, 0.75, 1.0, 1.5, 2.0, 4.0}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Resample(noise, 1, step).size(), static_cast<std::size_t>(std::ceil(10000 / step)));
    }
    EXPECT_EQ(Resample(noise, 1, 1.0), noise);
}

TEST(ResamplerTest, ChannelsStayApartAndPiecesChangeNothing)
{
    // Left a 440 Hz tone, right silent.
    const Samples left = Tone(440, kRate, 30000, 10000);
    Samples stereo(left.size() * 2, 0);
    for (std::size_t i = 0; i < left.size(); ++i)
        stereo[2 * i] = left[i];
    const Samples whole = Resample(stereo, 2, 1.2599);
    for (std::size_t i = 1; i < whole.size(); i += 2)
        ASSERT_EQ(whole[i], 0) << "frame " << i / 2;
    EXPECT_EQ(Resample(stereo, 2, 1.2599, 1, 1), whole);
    EXPECT_EQ(Resample(stereo, 2, 1.2599, 333, 77), whole);
}

TEST(ResamplerTest, AStepChangedAsItRunsIsTakenFromTheNextFrameAndResetStartsAgain)
{
    const Samples tone = Tone(440, kRate, 44100 * 2, 12000);
    CResampler resampler(1);
    resampler.Put(std::span<const std::int16_t>(tone.data(), 44100));
    std::vector<std::int16_t> first(200000);
    const std::size_t before = resampler.Take(first);
    resampler.SetStep(2.0);
    resampler.Put(std::span<const std::int16_t>(tone.data() + 44100, 44100));
    resampler.Finish();
    std::vector<std::int16_t> second(200000);
    const std::size_t after = resampler.Take(second);
    // At step 1 the first second came out whole but for the reach held back; the rest at step 2.
    EXPECT_EQ(before, 44100u - CResampler::kZeroCrossings);
    EXPECT_EQ(after, static_cast<std::size_t>(std::ceil((44100 + CResampler::kZeroCrossings) / 2.0)));
    second.resize(after);
    EXPECT_NEAR(ToneFrequency(second, 1, 0, 1000, second.size() - 1000, 880, kRate), 880, 0.01);

    resampler.Reset();
    resampler.SetStep(1.0);
    resampler.Put(std::span<const std::int16_t>(tone.data(), 1000));
    resampler.Finish();
    std::vector<std::int16_t> again(1000);
    EXPECT_EQ(resampler.Take(again), 1000u);
    EXPECT_EQ(again, Samples(tone.begin(), tone.begin() + 1000));
}

}  // namespace
