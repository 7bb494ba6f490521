// The tempo element with the player's own re-timing (the engine the program installs): at a
// steady rate it gives, sample for sample, what SI and SD's splicing form writes for the same
// sound at factor 1 / rate, however the stream is cut into buffers; and the pitch shift gives
// what the engine gives fed directly.

#include "tempo_filter_harness.h"

#include "shell/MediaTempoEngine.h"
#include "wave/StretchMemory.h"
#include "wave/StretchSplice.h"
#include "wave/TempoPitchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using tempo_test::TempoHarness;

namespace {

constexpr int kRate = 44100;

// Two seconds of plucked notes (decaying partials, a new note every 150 ms) over a little noise,
// different in each channel.
std::vector<std::int16_t> Plucks(int channels)
{
    std::minstd_rand generator(3);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const std::size_t frames = 2 * kRate;
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int note = static_cast<int>(t / 0.15);
        const double since = t - note * 0.15;
        for (int c = 0; c < channels; ++c) {
            const double hz = 110.0 * std::exp2(((note * 5 + c * 7) % 24) / 12.0);
            double v = 0;
            for (int k = 1; k <= 4; ++k)
                v += std::sin(2 * M_PI * hz * k * since) / k;
            v = 9000 * v * std::exp(-since * 12) + 150 * gauss(generator);
            s[i * channels + c] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return s;
}

std::vector<std::int16_t> Offline(const std::vector<std::int16_t>& input, int channels, float factor)
{
    CStretchSpanSource source(input);
    CStretchVectorSink sink;
    StretchLayout layout;
    StretchOptions options;
    options.form = StretchForm::Splice;
    options.channels = channels;
    options.rateHz = kRate;
    EXPECT_EQ(StretchSpliceToEnd(factor, source, sink, 0, options, layout), StretchStatus::Done);
    return sink.samples;
}

class TempoFilterSpliceTest : public ::testing::Test {
protected:
    void SetUp() override { InstallMediaTempoEngine(); }
    void TearDown() override { platform::media::setTempoEngineFactory({}); }
};

TEST_F(TempoFilterSpliceTest, AtASteadyRateTheSamplesAreThoseOfTheSplicingFormWrittenAtOneOverTheRate)
{
    // Rates whose factors a float holds exactly, as SI and SD take them.
    for (const int channels : {1, 2}) {
        const auto input = Plucks(channels);
        for (const double rate : {0.8, 1.6, 2.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << channels << " channels at rate " << rate);
            const auto want = Offline(input, channels, static_cast<float>(1.0 / rate));
            ASSERT_EQ(want.size(), static_cast<std::size_t>(2 * kRate / rate) * channels);
            for (const std::size_t piece : {std::size_t(1152), std::size_t(4096)}) {
                TempoHarness h(channels, kRate);
                h.segment(rate);
                ASSERT_EQ(h.push(input, 0, piece), GST_FLOW_OK);
                h.end();
                EXPECT_EQ(h.samples(), want) << "buffers of " << piece << " frames";
            }
        }
    }
}

TEST_F(TempoFilterSpliceTest, APitchShiftGivesWhatTheEngineGivesFedDirectly)
{
    const auto input = Plucks(2);
    const double ratio = std::exp2(-5 / 12.0);
    CTempoPitchEngine engine(2, kRate);
    engine.SetFactor(1.0 / 1.25);
    engine.SetPitch(ratio);
    engine.Put(input);
    engine.Finish();
    std::vector<std::int16_t> want(engine.ReadyFrames() * 2);
    want.resize(engine.Take(want));
    EXPECT_EQ(want.size(), static_cast<std::size_t>(input.size() / 2 / 1.25) * 2);

    TempoHarness h(2, kRate);
    h.setPitch(ratio);
    h.segment(1.25);
    ASSERT_EQ(h.push(input, 0, 1152), GST_FLOW_OK);
    h.end();
    EXPECT_EQ(h.samples(), want);
}

}  // namespace
