// The speed change's re-timing: its quantities, its first frame read straight from the rules,
// what every frame leaves in the output, the mended inputs, the pitch and length of a tone, and
// the fast kernels against the reference to the bit.

#include "wave/Stretch.h"
#include "wave/StretchFade.h"
#include "wave/StretchKernel.h"

#include "stretch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stretchtest;  // the sounds and measures of stretch_fixture.h

// What every frame did, with the whole output as it stood after the frame.
struct FrameRecord {
    // The scalar fields of the frame (offset, window start, fade length) are read from here; its
    // sums and output are emptied by RunTraced once copied into the two members below.
    StretchFrameTrace trace;
    std::vector<float> sums;
    Samples output;
};

// Runs the whole-buffer form with a chosen kernel. When frames is given, a callback appends one
// record per processed frame, in order; the vector is not cleared first, so callers pass an empty
// one. With no vector the callback stays unset and no output is copied, which matters because a
// record holds the whole output buffer.
StretchResult RunTraced(const Samples& input, float factor, float start, int lengthSec, StretchKernelKind kernel,
                        std::vector<FrameRecord>* frames = nullptr)
{
    StretchOptions options;
    options.kernel = kernel;
    if (frames) {
        options.onFrame = [frames](const StretchFrameTrace& trace) {
            FrameRecord record{
                trace, {trace.sums.begin(), trace.sums.end()}, {trace.output.begin(), trace.output.end()}};
            // The sums and output were copied into the record just above. Emptying the trace's own
            // two leaves a single place to read them after the run.
            record.trace.sums = {};
            record.trace.output = {};
            frames->push_back(std::move(record));
        };
    }
    return StretchPcm16(input, factor, start, lengthSec, options);
}

// The output buffer before any frame: the first 2048 input samples, then zeros.
// A sample of the zero-padded input.
int At(const Samples& input, std::int64_t i)
{
    // Reads past the end give 0, as the padding after the input does. The index must not be
    // negative: it would pass the comparison and then turn into a huge unsigned one.
    return i < std::int64_t(input.size()) ? input[std::size_t(i)] : 0;
}

// For an input shorter than 2048 samples only what exists is copied and the zeros follow it
// directly. The size must be at least the number of samples copied, since the copy does not check
// it.
Samples InitialOutput(const Samples& input, std::size_t size)
{
    Samples b(size, 0);
    std::copy_n(input.begin(), std::min<std::size_t>(input.size(), 2048), b.begin());
    return b;
}

// Compares the bytes and not the values, so 0.0 and −0.0 count as different and one changed last
// bit is enough to fail. The sizes are compared first, which keeps memcmp inside both vectors.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------------------------

struct LayoutCase {
    // One row of a run's expected layout. The numbers are written out by hand and not computed
    // from the factor, so a change to the layout's arithmetic cannot carry its own expectation
    // along.
    const char* name;
    float factor;
    float start;
    int hop, halfWidth;
    std::int64_t firstFrame, count, skip;
};

TEST(StretchLayout, QuantitiesOfAThreeThousandSampleInput)
{
    // With 3000 samples, 1.33 × 256 = 340.48 gives a hop of 340 and a half width of 170; 0.8 × 256
    // = 204.8 gives 204 and 102. The whole output is 3000 × 1.33 = 3990 samples; from half way the
    // first 1995 are skipped and 1995 remain.
    const LayoutCase cases[] = {
        {"up from the start", 1.33f, 0.0f, 340, 170, 0, 3990, 0},
        {"down from the start", 0.8f, 0.0f, 204, 102, 0, 2400, 0},
        {"up from half way", 1.33f, 0.5f, 340, 170, 5, 1995, 1995},
    };
    const Samples input = SpeechLike(3000);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FrameRecord> frames;
        const StretchResult r = RunTraced(input, c.factor, c.start, 1, StretchKernelKind::Fast, &frames);
        ASSERT_EQ(r.status, StretchStatus::Done);
        EXPECT_EQ(r.layout.inputSamples, 3000);
        EXPECT_EQ(r.layout.hop, c.hop);
        EXPECT_EQ(r.layout.halfWidth, c.halfWidth);
        // 3000 / 256 is 11.7, so 12 frames cover the input. The last one starts at 12 × 256 = 3072
        // and reads 2048 samples, which ends at 5120, the buffer size expected below. That frame
        // lies wholly in the zeros after the input.
        EXPECT_EQ(r.layout.frames, 12);
        EXPECT_EQ(r.layout.inputBuffer, 5120);
        EXPECT_EQ(r.layout.firstFrame, c.firstFrame);
        EXPECT_EQ(r.layout.count, c.count);
        EXPECT_EQ(r.layout.skip, c.skip);
        EXPECT_EQ(std::int64_t(r.samples.size()), c.count);
        // Frames k0 … 11 ran, each from input (k + 1) × 256 towards output (k + 1) × H; the first
        // one processed after k0 > 0 searches from the middle offset, L − 1.
        ASSERT_EQ(std::int64_t(frames.size()), 12 - c.firstFrame);
        EXPECT_EQ(frames.front().trace.frame, c.firstFrame);
        EXPECT_EQ(frames.front().trace.inputStart, (c.firstFrame + 1) * 256);
        EXPECT_EQ(frames.front().trace.nominal, (c.firstFrame + 1) * c.hop);
        // The span is how far before the nominal place the window starts at offset 0. Frame 0 uses
        // L, so the middle offset L − 1 lands one sample before the nominal place; a run that
        // begins at a later frame uses L − 1.
        EXPECT_EQ(frames.front().trace.span, c.firstFrame == 0 ? c.halfWidth : c.halfWidth - 1);
        // Samples before the first frame's window are the input's own (B starts as A's copy).
        if (c.firstFrame == 0) {
            // The window starts at 508 at the latest for factor 1.33 (170 + 338), well inside the
            // 2048 samples copied from the input, so everything before it must still equal the
            // input.
            const auto p = std::size_t(frames.front().trace.windowStart);
            EXPECT_TRUE(std::equal(input.begin(), input.begin() + p, r.samples.begin()));
        }
    }
}

// Frame 0 of factor 1.33 read straight from the rules: R[169 … 338] = A[256 … 425] against
// S[s … s + 169] = B[339 … 508] for each of the 339 shifts, then B[170 + b … 2217 + b] written
// with D = 1877 − b.
TEST(StretchFirstFrame, MatchesAStraightforwardReading)
{
    // Recomputes frame 0 with plain loops and literal indices: first the sums and the offset they
    // pick, then the faded window. Both kernels must match it, so an error the reference and the
    // fast kernel share would still show.
    const Samples input = SpeechLike(3000);
    for (StretchKernelKind kind : {StretchKernelKind::Reference, StretchKernelKind::Fast}) {
        std::vector<FrameRecord> frames;
        const StretchResult r = RunTraced(input, 1.33f, 0.0f, 1, kind, &frames);
        ASSERT_EQ(r.status, StretchStatus::Done);
        ASSERT_FALSE(frames.empty());
        const FrameRecord& f0 = frames.front();
        const Samples before = InitialOutput(input, f0.output.size());

        std::vector<float> sums(339);
        // 169 is the middle of the 339 shifts. It stays the answer if no sum is above zero, so it
        // plays the part of the previous offset for the first frame.
        int b = 169;
        float cmax = 0.0f;
        for (int s = 0; s < 339; ++s) {
            float c = 0.0f;
            // The range covers both windows at every shift, and products outside their overlap are
            // 0. At s = 0 only i = 169 counts, input[256] × before[508]; at s = 169 all 170 pairs
            // line up, input[256 + k] × before[339 + k]; at s = 338 only input[425] × before[339]
            // is left.
            for (int i = 0; i <= 508; ++i) {
                const int rv = (i >= 169 && i <= 338) ? input[std::size_t(256 + i - 169)] : 0;
                const int sv = (i >= s && i <= s + 169) ? before[std::size_t(339 + i - s)] : 0;
                // The sum is rounded to float after each product, so the order of adding decides
                // the last bits. Adding in another order, or keeping the total in double, could
                // break the bit comparison below.
                c = float(double(c) + double(rv * sv));
            }
            sums[std::size_t(s)] = c;
            // Strictly less: among equal sums the lowest shift wins, and a sum of zero or below
            // never replaces the middle offset.
            if (cmax < c) {
                cmax = c;
                b = s;
            }
        }
        ASSERT_GT(cmax, 0.0f) << "the fixture must correlate somewhere";
        EXPECT_TRUE(SameBits(f0.sums, sums));
        EXPECT_EQ(f0.trace.offset, b);
        // The nominal place 340 less the span 170, plus the offset. With b = 169 the window starts
        // at 339.
        EXPECT_EQ(f0.trace.windowStart, 170 + b);
        // The divisor makes the fade end on the last sample the output already holds: 170 + b + D
        // is always 2047. With b = 169, D is 1708 and the fade runs from 339 to 2047.
        EXPECT_EQ(f0.trace.fadeDivisor, 1877 - b);
        const int D = 1877 - b;
        // The weight grows by 1 / D in single precision, so after D steps it may lie just above 1,
        // giving D samples, or not above it, giving D + 1.
        EXPECT_TRUE(f0.trace.fadeLength == D || f0.trace.fadeLength == D + 1) << f0.trace.fadeLength;

        Samples expected = before;
        float w = 0.0f;
        int c = 0;
        while (w <= 1.0f) {
            const int x = before[std::size_t(170 + b + c)];
            const int y = input[std::size_t(256 + c)];
            const float u = float(double(x) * (1.0 - double(w)));
            const float t = float(double(y) * double(w));
            const float v = u + t;
            // The cast drops the fraction toward zero and the next line adds one if at least a
            // half was dropped. 3.5 becomes 3 and then 4; −3.5 becomes −3 and stays, since the
            // difference is then −0.5.
            int rounded = int(double(u) + double(t));
            if (v - float(rounded) >= 0.5f) ++rounded;
            expected[std::size_t(170 + b + c)] = std::int16_t(rounded);
            w = float(double(w) + 1.0 / double(D));
            ++c;
        }
        EXPECT_EQ(c, f0.trace.fadeLength);
        for (; c < 2048; ++c)
            expected[std::size_t(170 + b + c)] = input[std::size_t(256 + c)];
        EXPECT_EQ(f0.output, expected);
    }
}

// Each frame changes exactly B[P] … B[P + 2047]: the first sample (w = 0) keeps the value already
// there, the faded ones lie between the old value and the input (within the one step that a
// negative result truncated toward zero can take), the rest are the input copied.
TEST(StretchFrames, WriteTheirWindowOnly)
{
    const Samples inputs[] = {SpeechLike(20000), Extremes(20000)};
    for (const Samples& input : inputs) {
        for (float factor : {1.33f, 0.8f}) {
            SCOPED_TRACE(factor);
            std::vector<FrameRecord> frames;
            const StretchResult r = RunTraced(input, factor, 0.0f, 2, StretchKernelKind::Fast, &frames);
            ASSERT_EQ(r.status, StretchStatus::Done);
            ASSERT_EQ(std::int64_t(frames.size()), r.layout.frames);
            // The expected state before frame 0. After that, each frame's recorded output serves
            // as the state before the next, so a stray write is pinned to the frame that made it.
            Samples before = InitialOutput(input, std::size_t(r.layout.outputBuffer));
            for (const FrameRecord& f : frames) {
                const auto p = std::size_t(f.trace.windowStart);
                const auto in = std::size_t(f.trace.inputStart);
                const auto n = std::size_t(f.trace.fadeLength);
                ASSERT_EQ(f.output.size(), before.size());
                EXPECT_EQ(f.output[p], before[p]) << "frame " << f.trace.frame;
                EXPECT_TRUE(std::equal(f.output.begin(), f.output.begin() + p, before.begin()));
                EXPECT_TRUE(std::equal(f.output.begin() + p + 2048, f.output.end(), before.begin() + p + 2048));
                for (std::size_t c = 1; c < n; ++c) {
                    const int x = before[p + c];
                    const int y = At(input, std::int64_t(in + c));
                    ASSERT_GE(f.output[p + c], std::min(x, y)) << "frame " << f.trace.frame << " c " << c;
                    // The extra one is for negative values: with x = y = −3 the two weighted parts
                    // can add up to slightly above −3, which truncates to −2.
                    ASSERT_LE(f.output[p + c], std::max(x, y) + 1) << "frame " << f.trace.frame << " c " << c;
                }
                for (std::size_t c = n; c < 2048; ++c)
                    ASSERT_EQ(f.output[p + c], At(input, std::int64_t(in + c)));
                // Windows of neighbouring frames overlap, so the next frame fades from what this
                // one wrote, not from the initial buffer.
                before = f.output;
            }
        }
    }
}

// A frame of silence correlates 0 at every shift and keeps the previous frame's offset.
TEST(StretchFrames, SilentFrameKeepsThePreviousOffset)
{
    Samples input = Tone(300.0, 8000.0, 12000, 9000.0);
    // 5000 silent samples hold the frame starts 3072, 3328 … 7680, which is 19 frames, so the 10
    // asked for below leaves room.
    std::fill(input.begin() + 3000, input.begin() + 8000, std::int16_t(0));
    for (float factor : {1.33f, 0.8f}) {
        std::vector<FrameRecord> frames;
        ASSERT_EQ(RunTraced(input, factor, 0.0f, 1, StretchKernelKind::Fast, &frames).status, StretchStatus::Done);
        int silent = 0, movedBefore = 0;
        // Starts at the second frame because each check looks at the offset of the one before.
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const FrameRecord& f = frames[i];
            // There are 2L − 1 sums, so 339 of them give L = 170.
            const int L = int(f.sums.size() + 1) / 2;
            // Only the L samples that enter the correlation decide whether a frame is silent; the
            // rest of its 2048-sample window may carry sound.
            bool quiet = true;
            for (int m = 0; m < L; ++m)
                quiet = quiet && At(input, f.trace.inputStart + m) == 0;
            if (!quiet) continue;
            ++silent;
            EXPECT_TRUE(std::all_of(f.sums.begin(), f.sums.end(), [](float c) { return c == 0.0f; }));
            EXPECT_EQ(f.trace.offset, frames[i - 1].trace.offset) << "frame " << f.trace.frame;
            // Counts silent frames whose predecessor had left the middle offset. Without such
            // frames, a search that fell back to the middle on silence would pass as well.
            movedBefore += frames[i - 1].trace.offset != L - 1 ? 1 : 0;
        }
        EXPECT_GE(silent, 10);
        EXPECT_GT(movedBefore, 0) << "the kept offset should not just be the middle one";
    }
}

TEST(StretchFade, WeightsCountInSinglePrecision)
{
    // The two sizes show both outcomes of counting in single precision: D + 1 weights for 1707,
    // but D for 1641.
    EXPECT_EQ(StretchFadeWeights(1707).size(), 1708u);
    EXPECT_EQ(StretchFadeWeights(1641).size(), 1641u);
    // 2047 is the largest divisor whose D + 1 weights still fit a window of 2048 samples.
    for (int D = 1; D <= 2047; ++D) {
        const std::vector<float> w = StretchFadeWeights(D);
        ASSERT_TRUE(w.size() == std::size_t(D) || w.size() == std::size_t(D) + 1) << D;
        ASSERT_EQ(w.front(), 0.0f);
        ASSERT_LE(w.back(), 1.0f);
        // One more step would pass 1, so the list stops neither early nor late.
        ASSERT_GT(float(double(w.back()) + 1.0 / D), 1.0f);
    }
    EXPECT_TRUE(StretchFadeWeights(0).empty());
}

// Rounding of the faded samples: positive halves up, negatives toward zero, the rails kept.
TEST(StretchFade, RoundsPositiveHalfUpAndNegativeTowardZero)
{
    // Two weights are enough: the first keeps the old sample, the second mixes equal halves, so 3
    // and 4 give exactly 3.5.
    const float half[] = {0.0f, 0.5f};
    std::int16_t out[] = {0, 3};
    const std::int16_t in[] = {0, 4};
    StretchCrossFade(out, in, half);
    EXPECT_EQ(out[1], 4);  // 3.5 rounds up
    std::int16_t neg[] = {0, -3};
    const std::int16_t negIn[] = {0, -4};
    StretchCrossFade(neg, negIn, half);
    EXPECT_EQ(neg[1], -3);  // −3.5 truncates toward zero
    const std::vector<float> w = StretchFadeWeights(1369);
    Samples rails(w.size(), 32767), from(w.size(), -32768);
    StretchCrossFade(rails.data(), from.data(), w);
    EXPECT_EQ(rails.front(), 32767);
    // Read backwards the samples must rise, so the fade from the top rail to the bottom one never
    // turns upward. A result that wrapped around past a rail would break the order.
    EXPECT_TRUE(std::is_sorted(rails.rbegin(), rails.rend()));
    EXPECT_GE(*std::min_element(rails.begin(), rails.end()), -32768);
}

// ---------------------------------------------------------------------------------------------

struct MendCase {
    const char* name;
    std::size_t samples;
    float factor;
    float start;
    int lengthSec;
    StretchStatus status;
    double startFraction;
};

// Unusable starts and lengths are mended, not refused: a negative or NaN start counts as 0, a
// start at or past the end as 1, and a length of 0 or less does not stop the run. An unusable
// factor is refused with a status.
TEST(StretchMended, OutOfRangeInputsStayInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const MendCase cases[] = {
        {"sound under a second, from its start", 5000, 1.33f, 0.0f, 0, StretchStatus::Done, 0.0},
        {"sound under a second, played past it", 5000, 1.33f, 1.0f, 0, StretchStatus::NothingLeft, 1.0},
        {"negative length", 5000, 0.8f, 0.0f, -3, StretchStatus::Done, 0.0},
        {"start past the length", 5000, 1.33f, 2.0f, 1, StretchStatus::NothingLeft, 1.0},
        {"start at the length", 5000, 0.8f, 1.0f, 1, StretchStatus::NothingLeft, 1.0},
        {"negative start", 5000, 1.33f, -0.5f, 1, StretchStatus::Done, 0.0},
        {"start not a number", 5000, 0.8f, nan, 1, StretchStatus::Done, 0.0},
        {"infinite start", 5000, 0.8f, inf, 1, StretchStatus::NothingLeft, 1.0},
        {"empty input", 0, 1.33f, 0.0f, 1, StretchStatus::EmptyInput, 0.0},
        {"factor 0", 5000, 0.0f, 0.0f, 1, StretchStatus::BadFactor, 0.0},
        {"negative factor", 5000, -1.33f, 0.0f, 1, StretchStatus::BadFactor, 0.0},
        {"factor not a number", 5000, nan, 0.0f, 1, StretchStatus::BadFactor, 0.0},
        {"infinite factor", 5000, inf, 0.0f, 1, StretchStatus::BadFactor, 0.0},
        {"factor too large for the window", 5000, 5.0f, 0.0f, 1, StretchStatus::BadFactor, 0.0},
        {"factor without search width", 5000, 1.0f / 256.0f, 0.0f, 1, StretchStatus::BadFactor, 0.0},
    };
    const Samples speech = SpeechLike(5000);
    // The rows that end in Done all start at fraction 0 with the full 5000 samples, so these two
    // runs with plain arguments serve as their expected output.
    const Samples fromStartUp = StretchPcm16(speech, 1.33f, 0.0f, 1).samples;
    const Samples fromStartDown = StretchPcm16(speech, 0.8f, 0.0f, 1).samples;
    for (const MendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples input(speech.begin(), speech.begin() + std::ptrdiff_t(c.samples));
        const StretchResult r = StretchPcm16(input, c.factor, c.start, c.lengthSec);
        EXPECT_EQ(r.status, c.status);
        EXPECT_GE(r.layout.count, 0);
        EXPECT_GE(r.layout.skip, 0);
        EXPECT_EQ(std::int64_t(r.samples.size()), r.status == StretchStatus::Done ? r.layout.count : 0);
        // After a refused factor only the count, the skip and the empty output are checked; the
        // other quantities are not part of what the test asks for.
        if (c.status == StretchStatus::BadFactor) continue;
        EXPECT_EQ(r.layout.startFraction, c.startFraction);
        EXPECT_GE(r.layout.firstFrame, 0);
        // The first frame stays a valid index even when nothing is left to play, and an empty
        // input still has to report at least one frame.
        EXPECT_LT(r.layout.firstFrame, r.layout.frames);
        if (c.status == StretchStatus::Done)
            EXPECT_EQ(r.samples, c.factor == 1.33f ? fromStartUp : fromStartDown) << "the whole sound from its start";
        else
            EXPECT_EQ(r.layout.count, 0);
    }
}

// The smallest and largest factors the layout takes, and inputs shorter than a window: every
// read stays in the zero-padded input and every write in the output (checked by the sanitizers),
// and the fast kernels agree with the reference.
TEST(StretchMended, ShortInputsAndExtremeFactors)
{
    const Samples speech = SpeechLike(3000);
    // The sizes sit on and around the two steps that matter, the 256-sample input step and the
    // 2048-sample window, where an error of one would read or write outside.
    for (std::size_t n : {1u, 100u, 255u, 256u, 257u, 2047u, 2048u, 2049u, 3000u}) {
        for (float factor : {kStretchMinFactor, 0.8f, 1.33f, 2.5f, kStretchMaxFactor}) {
            SCOPED_TRACE(std::to_string(n) + " samples, factor " + std::to_string(factor));
            const Samples input(speech.begin(), speech.begin() + std::ptrdiff_t(n));
            const StretchResult fast = StretchPcm16(input, factor, 0.0f, 1);
            ASSERT_EQ(fast.status, StretchStatus::Done);
            // The product is cut, not rounded. One sample at factor 0.8 gives a count of 0, and
            // the run is still expected to end in Done, not NothingLeft.
            EXPECT_EQ(fast.layout.count, std::int64_t(double(n) * double(factor)));
            const StretchResult reference = RunTraced(input, factor, 0.0f, 1, StretchKernelKind::Reference);
            EXPECT_EQ(fast.samples, reference.samples);
        }
    }
}

// ---------------------------------------------------------------------------------------------

// The length scales by the factor in both forms. In the splicing form a 440 Hz tone stays 440 Hz
// at its level throughout; the classic form's mirrored search shifts it (see StretchKernel.h).
TEST(StretchSound, KeepsThePitchAndScalesTheLength)
{
    const double rate = 44100.0;
    // The root mean square of a sine is its peak over √2, here about 8485.
    const double level = 12000.0 / std::sqrt(2.0);
    const Samples tone = Tone(440.0, rate, 88200, 12000.0);
    for (float factor : {1.33f, 0.8f}) {
        for (float start : {0.0f, 1.0f}) {
            SCOPED_TRACE("factor " + std::to_string(factor) + " from " + std::to_string(start) + " s");
            // 88200 samples are 2 seconds, so a start of 1 second leaves half: 88200 × 1.33 × 0.5
            // = 58653 samples.
            const double expected = std::trunc(88200.0 * double(factor) * (1.0 - start / 2.0));
            const StretchResult classic = StretchPcm16(tone, factor, start, 2);
            ASSERT_EQ(classic.status, StretchStatus::Done);
            EXPECT_EQ(double(classic.samples.size()), expected);

            StretchOptions options;
            options.form = StretchForm::Splice;
            const StretchResult r = StretchPcm16(tone, factor, start, 2, options);
            ASSERT_EQ(r.status, StretchStatus::Done);
            EXPECT_EQ(double(r.samples.size()), expected);
            EXPECT_NEAR(CrossingFrequency(r.samples, rate), 440.0, 1.0);
            // No gap and no cancellation: every 10 ms carries the tone at about its level.
            for (std::size_t i = 0; i + 441 <= r.samples.size(); i += 441) {
                double sq = 0.0;
                for (std::size_t j = i; j < i + 441; ++j)
                    sq += double(r.samples[j]) * double(r.samples[j]);
                // 441 samples hold 4.4 periods of the tone, not a whole number, so even a perfect
                // tone measures slightly off its level. The tenth allowed covers that and the
                // splices.
                ASSERT_NEAR(std::sqrt(sq / 441.0), level, 0.1 * level) << "at sample " << i;
            }
        }
    }
}

// The classic form pinned to the bit: one run over a fixed sound at each of the player's two
// factors, from its start and from a later point, by a checksum of every output sample (64-bit
// FNV-1a over the little-endian bytes). Any change to a step of the form, its kernels, its
// rounding or the fade weights' single-precision steps shows here.
TEST(StretchClassic, OutputIsPinnedToTheBit)
{
    const Samples input = SpeechLike(120000);
    // One hash runs on through all four outputs, so the order of the factors and starts is part of
    // the pinned value. A mismatch says that some run changed, not which one.
    std::uint64_t hash = 14695981039346656037ull;
    for (const float factor : {1.33f, 0.8f}) {
        for (const float start : {0.0f, 3.0f}) {
            // The fast kernel may differ between machines; the pinned value holds on all of them
            // only as long as the kernels agree to the bit.
            const StretchResult r = RunTraced(input, factor, start, 15, StretchKernelKind::Fast);
            ASSERT_EQ(r.status, StretchStatus::Done);
            for (const std::int16_t v : r.samples) {
                for (const int shift : {0, 8}) {
                    // The low byte goes in first whatever the machine's own byte order: 0xABCD
                    // feeds 0xCD, then 0xAB. The unsigned cast keeps the sign out of the shift.
                    hash ^= (std::uint16_t(v) >> shift) & 0xFF;
                    hash *= 1099511628211ull;
                }
            }
        }
    }
    EXPECT_EQ(hash, 7353490002428659689ull);
}

// ---------------------------------------------------------------------------------------------

TEST(StretchKernels, AgreeWithTheReferenceOnRandomFrames)
{
    std::minstd_rand generator(7);
    // 102 and 170 are the widths for factors 0.8 and 1.33. The others include tiny widths and ones
    // at or beside powers of two, where a vector loop hands over to its remainder.
    for (int L : {1, 2, 3, 5, 16, 31, 33, 64, 102, 170, 200, 512}) {
        SCOPED_TRACE("L " + std::to_string(L));
        const auto reference = MakeStretchKernel(StretchKernelKind::Reference, L);
        for (StretchKernelKind kind : {StretchKernelKind::Portable, StretchKernelKind::Avx2, StretchKernelKind::Avx512,
                                       StretchKernelKind::Fast}) {
            const auto kernel = MakeStretchKernel(kind, L);
            if (!kernel) {
                // A missing kernel is accepted only if the availability query says the same, so a
                // kernel that should have been made cannot be skipped silently.
                EXPECT_FALSE(StretchKernelAvailable(kind));
                continue;
            }
            // Fast stands for whichever kernel gets chosen, so it may report another kind; a
            // kernel asked for by name must report that name.
            EXPECT_TRUE(kind == StretchKernelKind::Fast || kernel->Kind() == kind);
            // The amplitudes decide how much rounding takes part. At 40 even 512 products stay
            // below 2^24 and are exact in float; at 3000 two products can already pass it, so the
            // order of adding shows. 32767 covers the full 16-bit range.
            for (int amplitude : {40, 3000, 32767}) {
                std::uniform_int_distribution<int> value(-amplitude - 1, amplitude);
                // The static_cast is needed: with std::size_t(L) in its place the line would be
                // read as declaring functions, not vectors.
                Samples frame(static_cast<std::size_t>(L)), output(static_cast<std::size_t>(L));
                for (auto& v : frame)
                    v = std::int16_t(value(generator));
                for (auto& v : output)
                    v = std::int16_t(value(generator));
                // The result starts at −1, so a slot the kernel leaves unwritten stands out
                // against the wanted sum.
                std::vector<float> want(std::size_t(2 * L - 1)), got(std::size_t(2 * L - 1), -1.0f);
                reference->Correlate(frame.data(), output.data(), want.data());
                kernel->Correlate(frame.data(), output.data(), got.data());
                EXPECT_TRUE(SameBits(want, got)) << "amplitude " << amplitude;
            }
        }
    }
}

TEST(StretchKernels, CrossFadeAgreesWithThePlainLoop)
{
    std::minstd_rand generator(5);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (StretchKernelKind kind : {StretchKernelKind::Reference, StretchKernelKind::Portable, StretchKernelKind::Avx2,
                                   StretchKernelKind::Avx512}) {
        const auto kernel = MakeStretchKernel(kind, 170);
        if (!kernel) continue;
        // 1707 gives one weight more than its divisor and 1641 does not; the small divisors give
        // fades of only a few samples.
        for (int D : {1, 2, 3, 6, 1369, 1641, 1707, 2045}) {
            SCOPED_TRACE("D " + std::to_string(D));
            const std::vector<float> weights = StretchFadeWeights(D);
            Samples output(weights.size()), input(weights.size());
            for (std::size_t i = 0; i < output.size(); ++i) {
                // Two of every seven samples are put on a rail. The output's rail follows i % 2
                // and the input's i % 3, so a long fade meets all four pairings of highest and
                // lowest value.
                const bool rails = i % 7 < 2;
                output[i] = std::int16_t(rails ? (i % 2 ? -32768 : 32767) : value(generator));
                input[i] = std::int16_t(rails ? (i % 3 ? 32767 : -32768) : value(generator));
            }
            // The fade works in place, so each side needs its own copy of the same starting
            // output.
            Samples want = output, got = output;
            StretchCrossFade(want.data(), input.data(), weights);
            kernel->CrossFade(got.data(), input.data(), weights);
            EXPECT_EQ(got, want);
        }
    }
}

// Whole runs on sound of every kind: the same sums at every frame and the same output.
TEST(StretchKernels, GiveTheReferenceBitsOnRealLookingSound)
{
    struct Sound {
        const char* name;
        Samples samples;
    };
    const std::size_t n = 9000;
    // Every product is 2^30, the largest two 16-bit samples can give, and all have the same sign,
    // so the sums grow as large as they can.
    Samples dc(n, -32768);
    const Sound sounds[] = {
        {"speech", SpeechLike(n)},
        {"low tone", Tone(220.0, 8000.0, n, 20000.0)},
        {"high tone", Tone(3100.0, 8000.0, n, 32767.0)},
        {"full-scale noise", Noise(n, 32767, 3)},
        {"quiet noise", Noise(n, 60, 11)},
        {"silence", Samples(n, 0)},
        {"rails", Extremes(n)},
        {"lowest rail", dc},
    };
    const std::vector<StretchKernelKind> kinds = FastKernels();
    for (const Sound& sound : sounds) {
        for (float factor : {1.33f, 0.8f}) {
            for (float start : {0.0f, 0.4f}) {
                SCOPED_TRACE(std::string(sound.name) + ", factor " + std::to_string(factor) + " from " +
                             std::to_string(start));
                // The reference is run once for each sound, factor and start, and all kernels are
                // compared with that one trace.
                std::vector<FrameRecord> want;
                const StretchResult reference =
                    RunTraced(sound.samples, factor, start, 1, StretchKernelKind::Reference, &want);
                ASSERT_EQ(reference.status, StretchStatus::Done);
                for (StretchKernelKind kind : kinds) {
                    std::vector<FrameRecord> got;
                    const StretchResult fast = RunTraced(sound.samples, factor, start, 1, kind, &got);
                    // A fatal check, because the loop below indexes both vectors by the same i.
                    ASSERT_EQ(got.size(), want.size());
                    for (std::size_t i = 0; i < got.size(); ++i) {
                        // Each frame searches in output that earlier frames wrote, so one wrong
                        // frame spoils later ones. Stopping at the first difference names the
                        // frame where it began.
                        ASSERT_TRUE(SameBits(got[i].sums, want[i].sums)) << "frame " << want[i].trace.frame;
                        ASSERT_EQ(got[i].trace.offset, want[i].trace.offset);
                    }
                    EXPECT_EQ(fast.samples, reference.samples);
                }
            }
        }
    }
}

}  // namespace
