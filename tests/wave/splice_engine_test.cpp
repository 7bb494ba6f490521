// The splicing engine fed and drained as a live player does: the same samples as the run over a
// whole file whatever the pieces, the input itself at factor 1, the length a factor change asks
// for, a new sound after Reset, and the latency it reports.

#include "wave/SpliceEngine.h"
#include "wave/Stretch.h"
#include "wave/StretchMemory.h"

#include "stretch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stretchtest;  // the sounds and measures of stretch_fixture.h

Samples Stereo(const Samples& left, const Samples& right)
{
    Samples s(2 * std::min(left.size(), right.size()));
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        s[2 * i] = left[i];
        s[2 * i + 1] = right[i];
    }
    return s;
}

// Everything the engine gives for `input` put in pieces of `piece` frames (taken out after every
// `takeEvery` pieces, in pieces of `takeFrames`), then finished.
Samples Fed(CSpliceEngine& engine, const Samples& input, int channels, std::size_t piece, int takeEvery = 1,
            std::size_t takeFrames = 333)
{
    Samples out, buffer(takeFrames * std::size_t(channels));
    const auto drain = [&] {
        while (std::size_t n = engine.Take(buffer))
            out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
    };
    const std::size_t step = piece * std::size_t(channels);
    int pieces = 0;
    for (std::size_t at = 0; at < input.size(); at += step) {
        engine.Put(std::span<const std::int16_t>(input).subspan(at, std::min(step, input.size() - at)));
        if (++pieces % takeEvery == 0) drain();
    }
    engine.Finish();
    drain();
    return out;
}

Samples Offline(const Samples& input, int channels, int rate, float factor)
{
    CStretchSpanSource source(input);
    CStretchVectorSink sink;
    StretchOptions options;
    options.form = StretchForm::Splice;
    options.channels = channels;
    options.rateHz = rate;
    const StretchStreamResult r = StretchStream(std::int64_t(input.size()), factor, 0.0f, 1, source, sink, options);
    EXPECT_EQ(r.status, StretchStatus::Done);
    return sink.samples;
}

// At a steady factor the engine gives the offline run's samples, in any pieces in and out: one
// frame at a time, odd sizes, or everything at once.
TEST(SpliceEngine, GivesTheOfflineSamplesInAnyPieces)
{
    const Samples mono = SpeechLike(50000);
    const Samples stereo = Stereo(SpeechLike(40000), Noise(40000, 9000, 5));
    for (const float factor : {0.5f, 0.8f, 1.33f, 2.0f}) {
        for (const int channels : {1, 2}) {
            const Samples& input = channels == 1 ? mono : stereo;
            SCOPED_TRACE("factor " + std::to_string(factor) + ", " + std::to_string(channels) + " channels");
            const Samples want = Offline(input, channels, 44100, factor);
            const std::size_t frames = input.size() / std::size_t(channels);
            EXPECT_EQ(want.size(), std::size_t(double(frames) * double(factor)) * std::size_t(channels));
            for (const std::size_t piece : {std::size_t(1), std::size_t(97), std::size_t(1) << 20}) {
                CSpliceEngine engine(channels, 44100);
                engine.SetFactor(double(factor));
                EXPECT_TRUE(Fed(engine, input, channels, piece, piece == 1 ? 500 : 1) == want) << "pieces of " << piece;
            }
        }
    }
}

// At factor 1 the output is the input, sample for sample, delayed by the latency only.
TEST(SpliceEngine, FactorOnePassesTheInputThrough)
{
    const Samples input = Stereo(Extremes(30000), Noise(30000, 32767, 8));
    for (const int rate : {8000, 44100, 96000}) {
        CSpliceEngine engine(2, rate);
        EXPECT_TRUE(Fed(engine, input, 2, 101) == input) << rate;
    }
}

// The whole range of factors, on short and long inputs: N × factor frames exactly.
TEST(SpliceEngine, LengthIsExactOverTheWholeRange)
{
    const Samples input = SpeechLike(20000);
    for (const double factor : {kSpliceMinFactor, 0.3, 3.7, kSpliceMaxFactor}) {
        for (const std::size_t n : {std::size_t(1), std::size_t(700), input.size()}) {
            CSpliceEngine engine(1, 22050);
            engine.SetFactor(factor);
            const Samples out = Fed(engine, Samples(input.begin(), input.begin() + std::ptrdiff_t(n)), 1, 512);
            EXPECT_EQ(out.size(), std::size_t(double(n) * factor)) << factor << " over " << n;
        }
    }
}

// A change of factor is taken at the next decision and counts from there: the output then lasts
// what the rest of the input at the new factor asks, and a tone keeps its pitch through it.
TEST(SpliceEngine, AFactorChangeCountsFromWhereItIsTaken)
{
    const double rate = 44100.0;
    const Samples tone = Tone(440.0, rate, 88200, 12000.0);
    CSpliceEngine engine(1, int(rate));
    engine.SetFactor(0.8);
    Samples out, buffer(1000);
    const auto drain = [&] {
        while (std::size_t n = engine.Take(buffer))
            out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
    };
    engine.Put(std::span<const std::int16_t>(tone).first(44100));
    drain();
    const std::size_t before = out.size();
    const std::int64_t latency = engine.LatencyFrames();
    engine.SetFactor(1.6);
    EXPECT_EQ(engine.Factor(), 1.6);
    engine.Put(std::span<const std::int16_t>(tone).subspan(44100));
    engine.Finish();
    drain();
    // What was made before the change stood for 44100 − latency input frames; the rest lasts 1.6 ×.
    const double expected = double(before) + 1.6 * double(88200 - (44100 - latency));
    EXPECT_NEAR(double(out.size()), expected, 2.0);
    EXPECT_NEAR(CrossingFrequency(Samples(out.begin() + 2000, out.end() - 2000), rate), 440.0, 1.0);
}

// Reset forgets the sound before it: the next one comes out as from a new engine, at the factor kept.
TEST(SpliceEngine, ResetStartsANewSound)
{
    const Samples first = Noise(30000, 12000, 2), second = SpeechLike(30000);
    CSpliceEngine fresh(1, 48000);
    fresh.SetFactor(1.33);
    const Samples want = Fed(fresh, second, 1, 4096);
    CSpliceEngine engine(1, 48000);
    engine.SetFactor(1.33);
    engine.Put(first);
    Samples some(5000);
    engine.Take(some);
    engine.Reset();
    EXPECT_EQ(engine.ReadyFrames(), 0u);
    EXPECT_EQ(engine.LatencyFrames(), 0);
    EXPECT_TRUE(Fed(engine, second, 1, 4096) == want);
}

// The latency stays within what a decision reads ahead, at every factor, and is gone once all the
// output of a finished input is taken.
TEST(SpliceEngine, LatencyIsTheLookAhead)
{
    const Samples input = SpeechLike(40000);
    for (const double factor : {0.5, 1.0, 2.0}) {
        CSpliceEngine engine(1, 44100);
        engine.SetFactor(factor);
        const SpliceFrames& f = engine.Frames();
        Samples buffer(input.size() * 3);
        std::int64_t most = 0;
        for (std::size_t at = 0; at < input.size(); at += 1000) {
            engine.Put(
                std::span<const std::int16_t>(input).subspan(at, std::min<std::size_t>(1000, input.size() - at)));
            engine.Take(buffer);
            most = std::max(most, engine.LatencyFrames());
        }
        EXPECT_GT(most, f.highest - 1000) << factor;
        EXPECT_LE(most, f.highest + 2 * std::int64_t(f.step / factor) + 1000) << factor;
        engine.Finish();
        engine.Take(buffer);
        EXPECT_LE(engine.LatencyFrames(), 1) << factor;
    }
}

}  // namespace
