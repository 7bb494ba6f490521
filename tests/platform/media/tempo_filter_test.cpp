// The tempo element of the media windows, fed through pads of the test's own with an engine that
// re-times by repeating or dropping frames (nearest frame): at a steady rate its samples are the
// engine's for the same input, its segment and times are the medium's at rate 1 with the rate
// applied, the sound passes through untouched at rate 1 and the medium's pitch, a flush forgets
// what the engine held, and the end lets it give the rest.

#include "tempo_filter_harness.h"

#include "platform/media/tempo_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace media = platform::media;
using tempo_test::TempoHarness;

namespace {

// Output frame k is input frame floor(k / factor); the last kHold frames put wait for more
// input or for the end, which makes N × factor frames in all (truncated).
class NearestEngine final : public media::TempoEngine {
public:
    static constexpr std::size_t kHold = 300;
    struct Log {
        std::vector<double> factors, pitches;
        int resets = 0, finishes = 0;
        std::size_t framesPut = 0;
    };

    NearestEngine(int channels, Log& log) : m_channels(static_cast<std::size_t>(channels)), m_log(log) {}

    void setFactor(double factor) override
    {
        m_factor = factor;
        m_log.factors.push_back(factor);
    }
    void setPitch(double ratio) override { m_log.pitches.push_back(ratio); }
    void put(std::span<const std::int16_t> samples) override
    {
        m_in.insert(m_in.end(), samples.begin(), samples.end());
        m_log.framesPut += samples.size() / m_channels;
    }
    std::size_t take(std::span<std::int16_t> samples) override
    {
        const std::size_t frames = std::min(readyFrames(), samples.size() / m_channels);
        for (std::size_t i = 0; i < frames; ++i, ++m_made) {
            const auto from = static_cast<std::size_t>(std::floor(static_cast<double>(m_made) / m_factor));
            for (std::size_t c = 0; c < m_channels; ++c)
                samples[i * m_channels + c] = m_in[from * m_channels + c];
        }
        return frames * m_channels;
    }
    std::size_t readyFrames() const override
    {
        const std::size_t in = m_in.size() / m_channels;
        const double total =
            m_finished ? std::floor(in * m_factor) : std::ceil((in > kHold ? in - kHold : 0) * m_factor);
        return static_cast<std::size_t>(total) > m_made ? static_cast<std::size_t>(total) - m_made : 0;
    }
    void finish() override
    {
        m_finished = true;
        ++m_log.finishes;
    }
    void reset() override
    {
        m_in.clear();
        m_made = 0;
        m_finished = false;
        ++m_log.resets;
    }
    std::int64_t latencyFrames() const override { return static_cast<std::int64_t>(kHold); }

private:
    std::size_t m_channels;
    Log& m_log;
    double m_factor = 1.0;
    std::vector<std::int16_t> m_in;
    std::size_t m_made = 0;
    bool m_finished = false;
};

// What the engine gives for `input` at `factor`, fed whole.
std::vector<std::int16_t> Direct(const std::vector<std::int16_t>& input, int channels, double factor)
{
    NearestEngine::Log log;
    NearestEngine engine(channels, log);
    engine.setFactor(factor);
    engine.put(input);
    engine.finish();
    std::vector<std::int16_t> out(engine.readyFrames() * channels);
    out.resize(engine.take(out));
    return out;
}

std::vector<std::int16_t> Ramp(std::size_t frames, int channels, int from = 0)
{
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>((from + static_cast<int>(i)) % 30000);
    return s;
}

class TempoFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        media::setTempoEngineFactory([this](int channels, int) {
            ++made;
            return std::make_unique<NearestEngine>(channels, log);
        });
    }
    void TearDown() override { media::setTempoEngineFactory({}); }

    NearestEngine::Log log;
    int made = 0;
};

constexpr int kRate = 8000;

TEST_F(TempoFilterTest, AtASteadyRateTheSamplesAreTheEnginesAndTheTimesTheMediumsOwnAtRateOne)
{
    TempoHarness h(2, kRate);
    ASSERT_TRUE(h.capsTaken());
    h.segment(2.0, GST_SECOND, 3 * GST_SECOND);
    const auto input = Ramp(kRate, 2);
    ASSERT_EQ(h.push(input, GST_SECOND, 441), GST_FLOW_OK);
    h.end();
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(h.samples(), Direct(input, 2, 0.5));
    EXPECT_EQ(log.factors.front(), 0.5);

    ASSERT_EQ(h.segments().size(), 1u);
    const GstSegment& out = h.segments().back();
    EXPECT_EQ(out.rate, 1.0);
    EXPECT_EQ(out.applied_rate, 2.0);
    EXPECT_EQ(out.start, GST_SECOND);
    EXPECT_EQ(out.time, GST_SECOND);
    EXPECT_EQ(out.stop, 2 * GST_SECOND);  // the 2 s of medium to the stop take 1 s

    // The times run on from the start without a gap, and the medium's time of each is its own.
    ASSERT_FALSE(h.buffers().empty());
    EXPECT_EQ(h.buffers().front().pts, GST_SECOND);
    EXPECT_TRUE(h.buffers().front().discont);
    std::size_t frames = 0;
    for (std::size_t i = 0; i < h.buffers().size(); ++i) {
        const tempo_test::OutBuffer& b = h.buffers()[i];
        EXPECT_EQ(b.pts, GST_SECOND + gst_util_uint64_scale_int(frames, GST_SECOND, kRate)) << "buffer " << i;
        frames += b.frames;
        if (i > 0) {
            EXPECT_FALSE(b.discont);
        }
    }
    EXPECT_EQ(frames, static_cast<std::size_t>(kRate / 2));
    GstClockTime stream = GST_CLOCK_TIME_NONE;
    gst_segment_to_stream_time_full(&out, GST_FORMAT_TIME, GST_SECOND + GST_SECOND / 4, &stream);
    EXPECT_EQ(stream, GST_SECOND + GST_SECOND / 2) << "a quarter second played is half a second of the medium";
}

TEST_F(TempoFilterTest, AtRateOneAndTheMediumsPitchTheSoundPassesThroughUntouched)
{
    TempoHarness h(1, kRate);
    h.segment(1.0);
    const auto input = Ramp(5000, 1);
    h.push(input, 0, 1000);
    h.end();
    EXPECT_EQ(h.samples(), input);
    EXPECT_EQ(log.framesPut, 0u);
    ASSERT_EQ(h.segments().size(), 1u);
    EXPECT_EQ(h.segments().back().applied_rate, 1.0);
}

TEST_F(TempoFilterTest, APitchAloneRunsTheEngineAtRateOneAndBackAtTheMediumsPitchItPassesThroughAgain)
{
    TempoHarness h(1, kRate);
    h.segment(1.0);
    h.setPitch(1.5);
    const auto first = Ramp(4000, 1);
    h.push(first, 0);
    EXPECT_EQ(log.pitches, std::vector<double>{1.5});
    EXPECT_EQ(log.factors, std::vector<double>{1.0});
    EXPECT_EQ(log.framesPut, 4000u);
    // Back at 1: what the engine held comes out first, then the sound as it is.
    h.setPitch(1.0);
    const auto second = Ramp(2000, 1, 4000);
    h.push(second, gst_util_uint64_scale_int(4000, GST_SECOND, kRate));
    std::vector<std::int16_t> expected = Direct(first, 1, 1.0);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(h.samples(), expected);
    EXPECT_EQ(log.finishes, 1);
}

TEST_F(TempoFilterTest, AFlushForgetsWhatTheEngineHeldAndTheNextSegmentStartsANewRun)
{
    TempoHarness h(2, kRate);
    h.segment(1.25);
    h.push(Ramp(3000, 2), 0);
    h.flush();
    EXPECT_GE(log.resets, 1);
    h.segment(0.5, 2 * GST_SECOND);
    const auto after = Ramp(2000, 2, 777);
    h.push(after, 2 * GST_SECOND, 500);
    h.end();
    EXPECT_EQ(h.samples(), Direct(after, 2, 2.0));
    EXPECT_EQ(log.factors.back(), 2.0);
    ASSERT_FALSE(h.buffers().empty());
    EXPECT_EQ(h.buffers().front().pts, 2 * GST_SECOND);
    EXPECT_TRUE(h.buffers().front().discont);
    EXPECT_EQ(h.segments().back().applied_rate, 0.5);
}

TEST_F(TempoFilterTest, ANewSegmentWithoutAFlushLetsTheEngineGiveWhatItHeldFirst)
{
    TempoHarness h(1, kRate);
    h.segment(2.0);
    const auto first = Ramp(3001, 1);
    h.push(first, 0);
    h.segment(0.8, 0);  // a segment seek's next segment: no flush
    const auto second = Ramp(1999, 1, 5);
    h.push(second, 0);
    h.end();
    std::vector<std::int16_t> expected = Direct(first, 1, 0.5);
    const auto rest = Direct(second, 1, 1.25);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(h.samples(), expected);
}

TEST_F(TempoFilterTest, TheLatencyIsTheEnginesAndOnlySixteenBitInterleavedSoundIsTaken)
{
    {
        TempoHarness h(2, kRate);
        EXPECT_EQ(h.latencyAdded(), gst_util_uint64_scale_int(NearestEngine::kHold, GST_SECOND, kRate));
    }
    TempoHarness floats(2, kRate, "F32LE");
    floats.segment(2.0);
    EXPECT_EQ(floats.push(Ramp(100, 2), 0), GST_FLOW_NOT_NEGOTIATED);
    EXPECT_TRUE(floats.samples().empty());
    EXPECT_EQ(made, 1);
}

TEST(TempoFilterWithoutEngineTest, NoFilterIsMadeWithoutAnEngineAndTheSoundPassesThroughAtEveryRate)
{
    EXPECT_FALSE(platform::media::detail::makeTempoFilter());
    TempoHarness h(1, kRate);
    h.segment(2.0);
    const auto input = Ramp(1000, 1);
    h.push(input, 0);
    EXPECT_EQ(h.samples(), input);
    EXPECT_EQ(h.segments().back().rate, 2.0) << "the rate stays with the segment when nothing re-times it";
}

}  // namespace
