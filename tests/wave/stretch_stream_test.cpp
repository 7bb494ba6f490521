// The speed change as a stream: the classic form gives the whole-buffer run's bits (with the
// literal reference kernel) whatever pieces the source hands out, the search finds the offsets
// the full sums give, and the player's form keeps stereo apart and a tone at its pitch.

#include "wave/Stretch.h"
#include "wave/StretchKernel.h"
#include "wave/StretchMemory.h"

#include "stretch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stretchtest;  // the sounds and measures of stretch_fixture.h

Samples Streamed(const Samples& input, float factor, float start, int lengthSec, std::size_t piece,
                 StretchOptions options, StretchStatus* status = nullptr)
{
    CStretchSpanSource source(input, piece);
    CStretchVectorSink sink;
    // Every frame's offset is the one its full sums give.
    int previous = -1;
    int mismatches = 0;
    options.onFrame = [&](const StretchFrameTrace& t) {
        const int expected = StretchPickOffset(t.sums, previous < 0 ? int(t.sums.size()) / 2 : previous);
        mismatches += expected != t.offset ? 1 : 0;
        previous = t.offset;
    };
    const StretchStreamResult r =
        StretchStream(std::int64_t(input.size()), factor, start, lengthSec, source, sink, options);
    EXPECT_EQ(mismatches, 0);
    if (status) *status = r.status;
    return sink.samples;
}

// Near-ties: a square wave of period 2 and runs of the lowest rail give equal sums at many shifts.
Samples Ties(std::size_t n)
{
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = (i / 4000) % 2 ? std::int16_t(-32768) : std::int16_t(i % 2 ? 12000 : -12000);
    return s;
}

TEST(StretchStream, ClassicGivesTheWholeRunsBitsInAnyPieces)
{
    struct Sound {
        const char* name;
        Samples samples;
    };
    const Sound sounds[] = {
        {"speech", SpeechLike(9000)},  {"noise", Noise(9000, 3000, 1)},
        {"ties", Ties(9000)},          {"shorter than a frame", SpeechLike(300)},
        {"one sample", Samples{1234}},
    };
    for (const Sound& sound : sounds) {
        for (float factor : {1.33f, 0.8f}) {
            for (float start : {0.0f, 0.4f}) {
                StretchOptions whole;
                whole.kernel = StretchKernelKind::Reference;
                const StretchResult expected = StretchPcm16(sound.samples, factor, start, 1, whole);
                ASSERT_EQ(expected.status, StretchStatus::Done);
                // Pieces of one sample, odd pieces, and more than the input at once.
                for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(2049), std::size_t(1) << 20}) {
                    SCOPED_TRACE(std::string(sound.name) + ", factor " + std::to_string(factor) + " from " +
                                 std::to_string(start) + ", pieces of " + std::to_string(piece));
                    StretchStatus status{};
                    const Samples got = Streamed(sound.samples, factor, start, 1, piece, {}, &status);
                    ASSERT_EQ(status, StretchStatus::Done);
                    ASSERT_EQ(got.size(), expected.samples.size());
                    EXPECT_TRUE(got == expected.samples);
                }
            }
        }
    }
}

// Longer than the stream's windows, so its buffers move many times: the same bits as the whole run
// with the same kernel, from the start and from a reached point past several blocks.
TEST(StretchStream, ClassicAcrossManyBlocks)
{
    const Samples input = SpeechLike(200000);
    for (float start : {0.0f, 17.0f}) {
        const StretchResult whole = StretchPcm16(input, 1.33f, start, 25);
        ASSERT_EQ(whole.status, StretchStatus::Done);
        EXPECT_TRUE(Streamed(input, 1.33f, start, 25, 4093, {}) == whole.samples) << "from " << start;
    }
}

// The search finds the offset of the full sums on random frames, frames of ties, and frames of
// several channels.
TEST(StretchStream, SearchAgreesWithTheFullSums)
{
    std::minstd_rand generator(9);
    for (int channels : {1, 2, 3}) {
        for (int L : {1, 2, 102, 170}) {
            const auto reference = MakeStretchKernel(StretchKernelKind::Reference, L, channels);
            for (StretchKernelKind kind : {StretchKernelKind::Portable, StretchKernelKind::Fast}) {
                const auto kernel = MakeStretchKernel(kind, L, channels);
                for (int pattern = 0; pattern < 6; ++pattern) {
                    SCOPED_TRACE("C " + std::to_string(channels) + " L " + std::to_string(L) + " pattern " +
                                 std::to_string(pattern));
                    const std::size_t n = std::size_t(L * channels);
                    Samples frame(n), output(n);
                    std::uniform_int_distribution<int> value(-32768, 32767);
                    for (std::size_t i = 0; i < n; ++i) {
                        switch (pattern) {
                        case 0:
                            frame[i] = std::int16_t(value(generator)), output[i] = std::int16_t(value(generator));
                            break;
                        case 1: frame[i] = -32768, output[i] = -32768; break;  // every full overlap ties
                        case 2: frame[i] = i % 2 ? 9000 : -9000, output[i] = i % 2 ? 9000 : -9000; break;
                        case 3: frame[i] = 0, output[i] = std::int16_t(value(generator)); break;  // silence
                        case 4: frame[i] = std::int16_t(value(generator) / 512), output[i] = -frame[i]; break;
                        default: frame[i] = std::int16_t(3000 * std::sin(0.01 * double(i))), output[i] = frame[i];
                        }
                    }
                    std::vector<float> sums(std::size_t(2 * L - 1));
                    reference->Correlate(frame.data(), output.data(), sums.data());
                    for (int previous : {0, L - 1}) {
                        EXPECT_EQ(kernel->Search(frame.data(), output.data(), previous),
                                  StretchPickOffset(sums, previous));
                    }
                }
            }
        }
    }
}

// Level of `hz` in channel `channel` of interleaved samples, by a Goertzel filter over a Hann
// window (so that one tone's leakage in a short piece does not pass for the other).
double Level(const Samples& s, int channels, int channel, double hz, double rate)
{
    const double w = 2.0 * kPi * hz / rate;
    const std::size_t n = s.size() / std::size_t(channels);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n - 1));
        const double s0 =
            hann * double(s[i * std::size_t(channels) + std::size_t(channel)]) + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2)) / double(n);
}

// 44.1 kHz stereo, 440 Hz left and 660 Hz right: each tone stays in its channel, in 20 ms pieces
// and over the whole output, at both factors; the length is the factor times the rest.
TEST(StretchStream, StereoKeepsEachToneInItsChannel)
{
    const double rate = 44100.0;
    const std::size_t frames = 88200;
    const Samples a440 = Tone(440.0, rate, frames, 12000.0), a660 = Tone(660.0, rate, frames, 12000.0);
    Samples input(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        input[2 * i] = a440[i];
        input[2 * i + 1] = a660[i];
    }
    StretchOptions options;
    options.form = StretchForm::Splice;
    options.channels = 2;
    for (float factor : {1.33f, 0.8f}) {
        for (float start : {0.0f, 1.0f}) {
            SCOPED_TRACE("factor " + std::to_string(factor) + " from " + std::to_string(start));
            StretchStatus status{};
            const Samples out = Streamed(input, factor, start, 2, 5000, options, &status);
            ASSERT_EQ(status, StretchStatus::Done);
            const double expected = double(frames) * double(factor) * (1.0 - start / 2.0) * 2.0;
            EXPECT_NEAR(double(out.size()), expected, 0.01 * expected);
            // The last window fades into the silence after the input: leave it out.
            const std::size_t end = out.size() / 2 - 2048;
            for (std::size_t at = 2048; at + 882 <= end; at += 882) {
                const Samples piece(out.begin() + std::ptrdiff_t(2 * at), out.begin() + std::ptrdiff_t(2 * (at + 882)));
                const double l440 = Level(piece, 2, 0, 440.0, rate), l660 = Level(piece, 2, 0, 660.0, rate);
                const double r440 = Level(piece, 2, 1, 440.0, rate), r660 = Level(piece, 2, 1, 660.0, rate);
                ASSERT_GT(20.0 * std::log10(l440 / std::max(l660, 1e-9)), 40.0) << "left at frame " << at;
                ASSERT_GT(20.0 * std::log10(r660 / std::max(r440, 1e-9)), 40.0) << "right at frame " << at;
            }
            Samples left, right;
            for (std::size_t i = 2048; i < end; ++i) {
                left.push_back(out[2 * i]);
                right.push_back(out[2 * i + 1]);
            }
            EXPECT_NEAR(CrossingFrequency(left, rate), 440.0, 1.0);
            EXPECT_NEAR(CrossingFrequency(right, rate), 660.0, 1.0);
        }
    }
}

TEST(StretchStream, MonoToneKeepsItsPitch)
{
    const double rate = 44100.0;
    const Samples tone = Tone(440.0, rate, 88200, 12000.0);
    StretchOptions options;
    options.form = StretchForm::Splice;
    for (float factor : {1.33f, 0.8f}) {
        const Samples out = Streamed(tone, factor, 0.0f, 2, 1 << 20, options);
        const double expected = 88200.0 * double(factor);
        EXPECT_NEAR(double(out.size()), expected, 0.01 * expected);
        EXPECT_NEAR(CrossingFrequency(Samples(out.begin(), out.end() - 2048), rate), 440.0, 1.0) << factor;
    }
}

// A source whose length is known only at its end (a medium being decoded): the same samples as
// the run over the same frames from the start, around every place the end can fall (inside the
// first window, on a frame step, a sample either side), in pieces that end anywhere.
TEST(StretchStreamToEnd, GivesTheRunFromTheStartOverWhatTheSourceHeld)
{
    const Samples all = SpeechLike(2 * 40000 + 1);
    for (const int channels : {1, 2}) {
        for (const std::size_t frames : {std::size_t(1), std::size_t(300), std::size_t(2048), std::size_t(2304),
                                         std::size_t(2303), std::size_t(2305), std::size_t(40000)}) {
            const Samples input(all.begin(), all.begin() + std::ptrdiff_t(frames * std::size_t(channels)));
            // The least factor is below the splicing engine's least: it makes more than N × factor.
            for (const float factor : {1.33f, 0.8f, kStretchMinFactor}) {
                for (const std::size_t piece : {std::size_t(7), std::size_t(65536)}) {
                    SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) +
                                 " frames, factor " + std::to_string(factor) + ", pieces of " + std::to_string(piece));
                    StretchOptions options;
                    options.channels = channels;
                    options.form = StretchForm::Splice;
                    CStretchSpanSource known(input, piece);
                    CStretchVectorSink expected;
                    const StretchStreamResult whole =
                        StretchStream(std::int64_t(input.size()), factor, 0.0f, 1, known, expected, options);
                    ASSERT_EQ(whole.status, StretchStatus::Done);
                    CStretchSpanSource open(input, piece);
                    CStretchVectorSink got;
                    const StretchStreamResult r = StretchStreamToEnd(factor, open, got, 0, options);
                    ASSERT_EQ(r.status, StretchStatus::Done);
                    EXPECT_EQ(r.layout.inputSamples, std::int64_t(frames));
                    EXPECT_EQ(r.layout.count, whole.layout.count);
                    ASSERT_EQ(got.samples.size(), expected.samples.size());
                    EXPECT_TRUE(got.samples == expected.samples);
                }
            }
        }
    }
}

// A source that ends within a frame: the piece is left out as when N is known, in every form;
// it reached the last frames' windows of the classic form.
TEST(StretchStreamToEnd, APieceOfAFrameAtTheEndIsLeftOut)
{
    for (const StretchForm form : {StretchForm::Classic, StretchForm::Splice}) {
        for (const std::size_t frames : {std::size_t(3000), std::size_t(40000)}) {
            SCOPED_TRACE(std::to_string(int(form)) + ", " + std::to_string(frames) + " frames");
            Samples input = SpeechLike(2 * frames);
            StretchOptions options;
            options.channels = 2;
            options.form = form;
            CStretchSpanSource known(input, 1000);
            CStretchVectorSink expected;
            ASSERT_EQ(StretchStream(std::int64_t(input.size()), 1.33f, 0.0f, 1, known, expected, options).status,
                      StretchStatus::Done);
            input.push_back(20000);
            CStretchSpanSource open(input, 1000);
            CStretchVectorSink got;
            const StretchStreamResult r = StretchStreamToEnd(1.33f, open, got, 0, options);
            ASSERT_EQ(r.status, StretchStatus::Done);
            EXPECT_EQ(r.layout.inputSamples, std::int64_t(frames));
            ASSERT_EQ(got.samples.size(), expected.samples.size());
            EXPECT_TRUE(got.samples == expected.samples);
        }
    }
}

TEST(StretchStreamToEnd, NothingHeldIsNothingLeftAndCancelStops)
{
    const Samples none;
    CStretchSpanSource empty(none, 100);
    CStretchVectorSink sink;
    EXPECT_EQ(StretchStreamToEnd(1.33f, empty, sink, 0).status, StretchStatus::NothingLeft);
    EXPECT_TRUE(sink.samples.empty());

    const Samples input = SpeechLike(50000);
    CStretchSpanSource source(input, 100);
    StretchOptions options;
    double seen = 0.0;
    options.onProgress = [&](double done) {
        seen = done;
        return done < 0.5;
    };
    EXPECT_EQ(StretchStreamToEnd(1.33f, source, sink, 50000, options).status, StretchStatus::Cancelled);
    EXPECT_GE(seen, 0.5);
    EXPECT_LT(seen, 0.7);
}

TEST(StretchStream, RefusesBadChannelsAndStopsWhenAsked)
{
    const Samples input = SpeechLike(50000);
    CStretchSpanSource source(input, 100);
    CStretchVectorSink sink;
    StretchOptions options;
    options.channels = 0;
    EXPECT_EQ(StretchStream(std::int64_t(input.size()), 1.33f, 0.0f, 6, source, sink, options).status,
              StretchStatus::BadChannels);
    options.channels = 1;
    double seen = 0.0;
    options.onProgress = [&](double done) {
        seen = done;
        return done < 0.5;
    };
    EXPECT_EQ(StretchStream(std::int64_t(input.size()), 1.33f, 0.0f, 6, source, sink, options).status,
              StretchStatus::Cancelled);
    EXPECT_GE(seen, 0.5);
    EXPECT_LT(seen, 0.7);
}

}  // namespace
