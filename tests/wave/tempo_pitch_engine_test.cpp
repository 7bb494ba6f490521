// The live re-timing with the pitch shift: a 440 Hz tone moved by ±1, ±7 and ±12 semitones comes
// out within a tenth of a cent of the ratio and as long as it went in, to the frame; tempo and
// pitch combine; a click train keeps every click, once and sharp; and at the medium's pitch the
// samples are the splicing engine's own.

#include "wave/SpliceEngine.h"
#include "wave/TempoPitchEngine.h"

#include "stretch_fixture.h"
#include "tone_frequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace stretchtest;

// Frames per second for the input tones and both engines, so a quarter second, kRate / 4, is 11025
// frames.
constexpr int kRate = 44100;

// Works with either engine, since it needs only Put, Take, Finish and ReadyFrames. `piece` counts
// frames, so with interleaved stereo a piece never splits a frame.
template <class Engine>
Samples Drive(Engine& engine, const Samples& input, int channels, std::size_t piece = 1024)
{
    Samples out, buffer(4096 * static_cast<std::size_t>(channels));
    const auto drain = [&] {
        // Take's result is used as a count of samples, not frames, and zero ends the loop.
        while (const std::size_t n = engine.Take(buffer))
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    };
    const std::size_t step = piece * static_cast<std::size_t>(channels);
    for (std::size_t at = 0; at < input.size(); at += step) {
        // The last piece may be short: min stops subspan from reaching past the end of the input.
        engine.Put(std::span<const std::int16_t>(input).subspan(at, std::min(step, input.size() - at)));
        drain();
    }
    engine.Finish();
    const std::size_t ready = engine.ReadyFrames() * static_cast<std::size_t>(channels);
    // The loop has already drained after each Put, so only samples that come out after Finish are
    // compared with ReadyFrames.
    const std::size_t before = out.size();
    drain();
    EXPECT_EQ(out.size() - before, ready) << "what ReadyFrames said after the end";
    return out;
}

Samples Shifted(const Samples& input, int channels, double tempo, int semitones, std::size_t piece = 1024)
{
    CTempoPitchEngine engine(channels, kRate);
    // The factor scales duration, hence the inverse of tempo: 1.33 gives about 0.752 of the input
    // length.
    engine.SetFactor(1.0 / tempo);
    engine.SetPitch(std::exp2(semitones / 12.0));
    return Drive(engine, input, channels, piece);
}

TEST(TempoPitchEngine, AToneMovesByTheRatioWithinATenthOfACentAndKeepsItsLengthToTheFrame)
{
    const Samples tone = Tone(440, kRate, static_cast<std::size_t>(kRate * 4), 12000);
    for (const int semitones : {1, -1, 7, -7, 12, -12}) {
        SCOPED_TRACE(semitones);
        const Samples out = Shifted(tone, 1, 1.0, semitones);
        EXPECT_EQ(out.size(), tone.size());
        const double expected = 440 * std::exp2(semitones / 12.0);
        // A quarter second is left out at each end, so the start and finish of the stretched sound
        // do not disturb the phase reading. The expected pitch serves as the guess, which
        // ToneFrequency needs to be within 2 Hz.
        const double heard = ToneFrequency(out, 1, 0, kRate / 4, out.size() - kRate / 4, expected, kRate);
        EXPECT_NEAR(Cents(heard, expected), 0.0, 0.1) << heard << " Hz";
    }
}

TEST(TempoPitchEngine, TempoAndPitchCombine)
{
    // 1.33 times as fast and 7 semitones up: 659.26 Hz, N / 1.33 frames (truncated), both channels.
    const Samples left = Tone(440, kRate, static_cast<std::size_t>(kRate * 4), 12000);
    const Samples right = Tone(330, kRate, left.size(), 9000);
    Samples stereo(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        stereo[2 * i] = left[i];
        stereo[2 * i + 1] = right[i];
    }
    const double tempo = 1.33;
    const Samples out = Shifted(stereo, 2, tempo, 7);
    // Multiplying by 1.0 / tempo repeats the factor Shifted passes, so rounding agrees: 176400
    // frames give 132631.
    EXPECT_EQ(out.size() / 2, static_cast<std::size_t>(static_cast<double>(left.size()) * (1.0 / tempo)));
    const double ratio = std::exp2(7 / 12.0);
    const std::size_t frames = out.size() / 2;
    EXPECT_NEAR(Cents(ToneFrequency(out, 2, 0, kRate / 4, frames - kRate / 4, 440 * ratio, kRate), 440 * ratio), 0.0,
                0.1);
    // The right channel carries its own tone, expected near 494.4 Hz, so swapped or mixed channels
    // would fail.
    EXPECT_NEAR(Cents(ToneFrequency(out, 2, 1, kRate / 4, frames - kRate / 4, 330 * ratio, kRate), 330 * ratio), 0.0,
                0.1);
}

// Bursts of 2 ms of noise every 200 ms over silence; the peaks of the 1 ms energy above a tenth of
// the loudest, 20 ms apart, and the least share of each one's energy within ±`nearMs` of its
// centre (of ±25 ms). A burst pitched down an octave lasts twice as long: 4 ms.
Samples Clicks(int count)
{
    // The fixed seed makes the noise the same on each run.
    std::minstd_rand generator(18);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Samples s(static_cast<std::size_t>(kRate * (0.1 + 0.2 * count)), 0);
    for (int k = 0; k < count; ++k) {
        const auto at = static_cast<std::size_t>(kRate * (0.1 + 0.2 * k));
        for (std::size_t i = at; i < at + 88; ++i)
            s[i] = static_cast<std::int16_t>(std::clamp(gauss(generator) * 8000.0, -24000.0, 24000.0));
    }
    return s;
}

struct Heard {
    int clicks = 0;
    double leastSharpness = 1.0;
};

Heard HearClicks(const Samples& s, double nearMs)
{
    // Integer division makes this 44 samples.
    const std::size_t ms = kRate / 1000;
    std::vector<double> e(s.size(), 0.0);
    double run = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        run += static_cast<double>(s[i]) * s[i];
        // Squares of 16-bit samples add and subtract exactly in a double, so the sum falls back to
        // exactly zero in silence.
        if (i >= ms) run -= static_cast<double>(s[i - ms]) * s[i - ms];
        e[i] = run;
    }
    const double threshold = *std::max_element(e.begin(), e.end()) / 10;
    std::vector<std::size_t> peaks;
    for (std::size_t i = 1; i + 1 < e.size(); ++i)
        if (e[i] >= threshold && e[i] >= e[i - 1] && e[i] >= e[i + 1]) peaks.push_back(i);
    // Loudest first, so the greedy pass below keeps the strongest peak of each cluster and drops
    // its neighbours, including equal ones on a plateau.
    std::sort(peaks.begin(), peaks.end(), [&](std::size_t a, std::size_t b) { return e[a] > e[b]; });
    std::vector<std::size_t> taken;
    // Bursts lie 200 ms apart and cannot suppress one another, while a loud enough repeat 20 ms or
    // more away counts as an extra click.
    for (const std::size_t p : peaks)
        if (std::all_of(taken.begin(), taken.end(), [&](std::size_t t) { return (p > t ? p - t : t - p) >= 20 * ms; }))
            taken.push_back(p);
    Heard h;
    h.clicks = static_cast<int>(taken.size());
    for (const std::size_t p : taken) {
        // The energy window ends at p, so its middle lies half a millisecond earlier.
        const std::size_t centre = p - ms / 2;
        const auto energy = [&](std::size_t half) {
            double sum = 0.0;
            for (std::size_t i = centre > half ? centre - half : 0; i <= std::min(centre + half, s.size() - 1); ++i)
                sum += static_cast<double>(s[i]) * s[i];
            return sum;
        };
        // An echo too close to count as a click still adds to the 25 ms energy and lowers this
        // share. The minimum lets one smeared click decide.
        h.leastSharpness = std::min(h.leastSharpness, energy(static_cast<std::size_t>(nearMs * ms)) / energy(25 * ms));
    }
    return h;
}

TEST(TempoPitchEngine, EveryClickOfAClickTrainIsKeptOnceAndSharp)
{
    const Samples clicks = Clicks(20);
    for (const int semitones : {-12, -7, 7, 12}) {
        SCOPED_TRACE(semitones);
        const double ratio = std::exp2(semitones / 12.0);
        // The near window grows only for downward shifts: 4 ms at -12 semitones, about 3 ms at -7,
        // 2 ms for upward ones.
        const Heard h = HearClicks(Shifted(clicks, 1, 1.0, semitones), 2.0 * std::max(1.0, 1.0 / ratio));
        EXPECT_EQ(h.clicks, 20);
        EXPECT_GT(h.leastSharpness, 0.95);
    }
}

TEST(TempoPitchEngine, AtTheMediumsPitchTheSamplesAreTheSplicingEnginesInAnyPieces)
{
    const Samples speech = SpeechLike(60000);
    for (const double factor : {0.5, 0.8, 1.25}) {
        SCOPED_TRACE(factor);
        CSpliceEngine splice(1, kRate);
        splice.SetFactor(factor);
        const Samples want = Drive(splice, speech, 1);
        CTempoPitchEngine engine(1, kRate);
        engine.SetFactor(factor);
        // Pitch is left unset here. Feeding 97 frames at a time against the other engine's 1024
        // also shows that piece size does not change the samples.
        EXPECT_EQ(Drive(engine, speech, 1, 97), want);
    }
}

TEST(TempoPitchEngine, ResetStartsANewSoundWithTheFactorAndPitchKept)
{
    const Samples tone = Tone(440, kRate, kRate * 2, 12000);
    CTempoPitchEngine engine(1, kRate);
    engine.SetPitch(std::exp2(7 / 12.0));
    const Samples first = Drive(engine, tone, 1);
    engine.Reset();
    // Pitch is not set again after Reset, so equal output shows that it was kept and that nothing
    // of the first sound remains.
    EXPECT_EQ(Drive(engine, tone, 1, 333), first);
    EXPECT_EQ(first.size(), tone.size());
}

}  // namespace
