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

#include <algorithm>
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

// A loop at rate 1.25: the stretch between A and B of a 440 Hz tone twice, its second segment
// sought without a flush at B, as the media window's loop does.
TEST_F(TempoFilterSpliceTest, ALoopsSeamFadesTheEndIntoTheStartInPhaseAndTheRunningTimeGoesOnWithoutAGap)
{
    const double rate = 1.25;
    // 0.5 s to 1.513 s of the medium: 445.7 cycles, so that the end and the start meet out of phase.
    const std::size_t a = kRate / 2, b = a + kRate * 1013 / 1000;
    std::vector<std::int16_t> tone(2 * kRate);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * M_PI * 440 * i / kRate)));
    const std::span<const std::int16_t> stretch(tone.data() + a, b - a);
    const GstClockTime start = gst_util_uint64_scale_int(a, GST_SECOND, kRate);
    const GstClockTime stop = gst_util_uint64_scale_int(b, GST_SECOND, kRate);
    TempoHarness h(1, kRate);
    h.segment(rate, start, stop, true);
    ASSERT_EQ(h.push(stretch, start, 1000), GST_FLOW_OK);
    h.segment(rate, start, stop, true, static_cast<GstClockTime>((stop - start) / rate));
    ASSERT_EQ(h.push(stretch, start, 1000), GST_FLOW_OK);
    h.end();

    // No click: no step between two samples larger than the tone's own steepest.
    const auto& out = h.samples();
    const double steepest = 10000 * 2 * M_PI * 440 / kRate;
    int worst = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        worst = std::max(worst, std::abs(out[i] - out[i - 1]));
    EXPECT_LT(worst, steepest * 1.2);
    // Twice the stretch at the rate, less the fade's 10 ms and the move of at most 6 ms.
    const double once = static_cast<double>(b - a) / rate;
    EXPECT_LE(out.size(), static_cast<std::size_t>(2 * once - kRate / 100) + 2);
    EXPECT_GE(out.size(), static_cast<std::size_t>(2 * once - kRate / 100 - kRate * 6 / 1000) - 2);

    // Each buffer's running time starts where the one before ended (within a frame: the re-timed
    // stretch is a whole number of frames).
    ASSERT_EQ(h.segments().size(), 2u);
    GstClockTime end = 0;
    for (std::size_t i = 0; i < h.buffers().size(); ++i) {
        const tempo_test::OutBuffer& buffer = h.buffers()[i];
        const GstSegment& segment = h.segments()[buffer.segment];
        const GstClockTime at = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, buffer.pts);
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(at), static_cast<double>(end), 1e9 / kRate) << "buffer " << i;
        }
        end = at + buffer.duration;
    }
    // And the medium's time of the second segment's first frame is the loop's start, or just after.
    const tempo_test::OutBuffer& first = *std::find_if(h.buffers().begin(), h.buffers().end(),
                                                       [](const tempo_test::OutBuffer& x) { return x.segment == 1; });
    EXPECT_GE(first.pts, start);
    EXPECT_LE(first.pts, start + 6 * GST_MSECOND);
}

}  // namespace
