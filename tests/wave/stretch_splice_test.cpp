// The player's form of the speed change, the splicing one: what a listener hears of it (each
// click of a click train once and sharp, a tone at its pitch and level, the channels apart, the
// length exact), the same output from every kernel and in any pieces, and the kernels' sums
// against the reference's.

#include "wave/SpliceTunables.h"
#include "wave/Stretch.h"
#include "wave/StretchKernel.h"
#include "wave/StretchMemory.h"

#include "stretch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stretchtest;  // the sounds and measures of stretch_fixture.h

constexpr double kRate = 44100.0;

struct Retiming {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
    Samples out;
};

Retiming Retime(const Samples& input, int channels, float factor, float start, int lengthSec,
                StretchKernelKind kernel = StretchKernelKind::Fast, std::size_t piece = std::size_t(1) << 20,
                int rateHz = 44100)
{
    CStretchSpanSource source(input, piece);
    CStretchVectorSink sink;
    StretchOptions options;
    options.form = StretchForm::Splice;
    options.channels = channels;
    options.kernel = kernel;
    options.rateHz = rateHz;
    const StretchStreamResult r =
        StretchStream(std::int64_t(input.size()), factor, start, lengthSec, source, sink, options);
    return {r.status, r.layout, std::move(sink.samples)};
}

Samples Channel(const Samples& s, int channels, int channel)
{
    Samples one;
    for (std::size_t i = std::size_t(channel); i < s.size(); i += std::size_t(channels))
        one.push_back(s[i]);
    return one;
}

Samples Interleave(const Samples& left, const Samples& right)
{
    Samples s(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        s[2 * i] = left[i];
        s[2 * i + 1] = right[i];
    }
    return s;
}

// Bursts of 2 ms of noise every 200 ms, the first at 100 ms, over noise 50 dB under them or
// over silence.
Samples ClickTrain(int clicks, bool overNoise = true, double rate = kRate)
{
    std::minstd_rand generator(18);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const std::size_t n = std::size_t(rate * (0.1 + 0.2 * clicks));
    std::vector<double> s(n);
    for (double& v : s)
        v = overNoise ? gauss(generator) * 8000.0 * std::pow(10.0, -50.0 / 20.0) : 0.0;
    for (int k = 0; k < clicks; ++k) {
        const std::size_t at = std::size_t(rate * (0.1 + 0.2 * k));
        for (std::size_t i = at; i < at + std::size_t(rate * 0.002); ++i)
            s[i] += std::clamp(gauss(generator) * 8000.0, -24000.0, 24000.0);
    }
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::int16_t(std::lround(std::clamp(s[i], -32768.0, 32767.0)));
    return out;
}

// The clicks of a sound: peaks of its 1 ms energy at most 12 dB under the loudest, 20 ms apart,
// and the share of each one's energy within ±2 ms of its peak (of ±25 ms).
struct Clicks {
    int found = 0;
    double leastSharpness = 1.0;
    double leastPeak = 1e300;     // of the 1 ms energy
    std::vector<double> seconds;  // where each is, in order
};

Clicks FindClicks(const Samples& s, double rate = kRate)
{
    const std::size_t ms = std::size_t(rate / 1000.0);
    std::vector<double> sq(s.size()), e(s.size(), 0.0);
    for (std::size_t i = 0; i < s.size(); ++i)
        sq[i] = double(s[i]) * double(s[i]);
    double run = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        run += sq[i];
        if (i >= ms) run -= sq[i - ms];
        e[i] = run;
    }
    const double threshold = *std::max_element(e.begin(), e.end()) * std::pow(10.0, -1.2);
    std::vector<std::size_t> peaks;
    for (std::size_t i = 1; i + 1 < e.size(); ++i)
        if (e[i] >= threshold && e[i] >= e[i - 1] && e[i] >= e[i + 1]) peaks.push_back(i);
    std::sort(peaks.begin(), peaks.end(), [&](std::size_t a, std::size_t b) { return e[a] > e[b]; });
    std::vector<std::size_t> taken;
    for (std::size_t p : peaks) {
        if (std::all_of(taken.begin(), taken.end(), [&](std::size_t t) { return (p > t ? p - t : t - p) >= 20 * ms; }))
            taken.push_back(p);
    }
    Clicks c;
    c.found = int(taken.size());
    for (std::size_t p : taken) {
        const std::size_t centre = p - ms / 2;  // the envelope trails its window by half of it
        auto energy = [&](std::size_t half) {
            double sum = 0.0;
            for (std::size_t i = centre > half ? centre - half : 0; i <= std::min(centre + half, s.size() - 1); ++i)
                sum += sq[i];
            return sum;
        };
        c.leastSharpness = std::min(c.leastSharpness, energy(2 * ms) / energy(25 * ms));
        c.leastPeak = std::min(c.leastPeak, e[p]);
        c.seconds.push_back(double(centre) / rate);
    }
    std::sort(c.seconds.begin(), c.seconds.end());
    return c;
}

// Level of `hz` in a whole sound, by a Goertzel filter over a Hann window.
double Level(const Samples& s, double hz)
{
    const double w = 2.0 * kPi * hz / kRate;
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(s.size() - 1));
        const double s0 = hann * double(s[i]) + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2)) / double(s.size());
}

double Cents(double hz, double of)
{
    return 1200.0 * std::log2(hz / of);
}

// ---------------------------------------------------------------------------------------------

enum class Hears { Clicks, ClicksInSilence, Tone, Inverted, Apart, Silent };

struct SoundCase {
    const char* name;
    Hears hears;
    float factor;
    float start;
};

// What a listener hears, on sounds made here, at both factors and from a later point; the
// length is the factor times the rest, exactly, every time.
TEST(StretchSplice, KeepsWhatIsHeard)
{
    const Samples clicks = ClickTrain(20);  // 4.1 s
    const Samples clicksInSilence = ClickTrain(20, false);
    const Samples tone = Tone(440.0, kRate, 3 * 44100, 12000.0);  // 3 s
    const Samples apart = Interleave(tone, Tone(660.0, kRate, 3 * 44100, 12000.0));
    Samples minus = tone;
    for (std::int16_t& v : minus)
        v = std::int16_t(-v);
    const Samples inverted = Interleave(tone, minus);  // the channels' mean is silence
    const Samples halfSilent = Interleave(SpeechLike(3 * 44100), Samples(3 * 44100, 0));
    const SoundCase cases[] = {
        {"click train, longer", Hears::Clicks, 1.33f, 0.0f},
        {"click train, shorter", Hears::Clicks, 0.8f, 0.0f},
        {"click train, longer from 2 s", Hears::Clicks, 1.33f, 2.0f},
        {"clicks in silence, longer", Hears::ClicksInSilence, 1.33f, 0.0f},
        {"clicks in silence, shorter", Hears::ClicksInSilence, 0.8f, 0.0f},
        {"440 Hz, longer", Hears::Tone, 1.33f, 0.0f},
        {"440 Hz, shorter", Hears::Tone, 0.8f, 0.0f},
        {"440 Hz, shorter from 1.5 s", Hears::Tone, 0.8f, 1.5f},
        {"440 Hz left, inverted right, longer", Hears::Inverted, 1.33f, 0.0f},
        {"440 Hz left, inverted right, shorter", Hears::Inverted, 0.8f, 0.0f},
        {"440 Hz left, 660 Hz right, longer", Hears::Apart, 1.33f, 0.0f},
        {"440 Hz left, 660 Hz right, shorter", Hears::Apart, 0.8f, 0.0f},
        {"sound left, silence right, longer", Hears::Silent, 1.33f, 0.5f},
        {"sound left, silence right, shorter", Hears::Silent, 0.8f, 0.0f},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool stereo = c.hears == Hears::Apart || c.hears == Hears::Silent || c.hears == Hears::Inverted;
        const Samples& input = c.hears == Hears::Clicks            ? clicks
                               : c.hears == Hears::ClicksInSilence ? clicksInSilence
                               : c.hears == Hears::Tone            ? tone
                               : c.hears == Hears::Inverted        ? inverted
                               : c.hears == Hears::Apart           ? apart
                                                                   : halfSilent;
        const int channels = stereo ? 2 : 1;
        const int lengthSec = c.hears == Hears::Clicks || c.hears == Hears::ClicksInSilence ? 4 : 3;
        const Retiming r = Retime(input, channels, c.factor, c.start, lengthSec);
        ASSERT_EQ(r.status, StretchStatus::Done);
        const std::int64_t frames = std::int64_t(input.size()) / channels;
        const double p = double(c.start) / double(lengthSec);
        const auto count = std::int64_t(double(frames) * double(c.factor) * (1.0 - p));
        ASSERT_EQ(std::int64_t(r.out.size()), count * channels);
        switch (c.hears) {
        case Hears::Clicks:
        case Hears::ClicksInSilence: {
            // Those of the input after the reached point, each once, as sharp and as loud.
            const Samples rest(input.begin() + std::ptrdiff_t(double(frames) * p), input.end());
            const Clicks want = FindClicks(rest), got = FindClicks(r.out);
            EXPECT_EQ(got.found, want.found);
            EXPECT_GE(got.leastSharpness, 0.9);
            EXPECT_GT(got.leastPeak, 0.9 * want.leastPeak) << "a click faded";
            break;
        }
        case Hears::Tone:
        case Hears::Inverted:
            for (int channel = 0; channel < channels; ++channel) {
                SCOPED_TRACE("channel " + std::to_string(channel));
                // To the end: the output does not run past the input's end into silence.
                const Samples body = Channel(r.out, channels, channel);
                EXPECT_LT(std::abs(Cents(CrossingFrequency(body, kRate), 440.0)), 1.0);
                double least = 1e9, most = 0.0;
                for (std::size_t i = 0; i + 441 <= body.size(); i += 441) {
                    double sq = 0.0;
                    for (std::size_t j = i; j < i + 441; ++j)
                        sq += double(body[j]) * double(body[j]);
                    least = std::min(least, std::sqrt(sq / 441.0));
                    most = std::max(most, std::sqrt(sq / 441.0));
                }
                const double level = 12000.0 / std::sqrt(2.0);
                EXPECT_GT(least, 0.98 * level) << "a dip";
                EXPECT_LT(most, 1.02 * level);
            }
            break;
        case Hears::Apart: {
            const Samples left = Channel(r.out, 2, 0), right = Channel(r.out, 2, 1);
            EXPECT_LT(20.0 * std::log10(Level(right, 440.0) / Level(left, 440.0)), -90.0);
            EXPECT_LT(20.0 * std::log10(Level(left, 660.0) / Level(right, 660.0)), -90.0);
            EXPECT_LT(std::abs(Cents(CrossingFrequency(left, kRate), 440.0)), 1.0);
            EXPECT_LT(std::abs(Cents(CrossingFrequency(right, kRate), 660.0)), 1.0);
            break;
        }
        case Hears::Silent: {
            const Samples left = Channel(r.out, 2, 0), right = Channel(r.out, 2, 1);
            EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](std::int16_t v) { return v == 0; }));
            EXPECT_GT(std::count_if(left.begin(), left.end(), [](std::int16_t v) { return v != 0; }),
                      std::ptrdiff_t(left.size() / 4));
            break;
        }
        }
    }
}

// The tunables are milliseconds: at 44.1 kHz they are the frame counts the form was tuned with,
// and the slack is half of the sequence each factor copies between splices.
TEST(StretchSplice, TunablesAtTheirOwnRateAreTheFramesChosenThere)
{
    const SpliceFrames f = SpliceFramesAt(44100);
    EXPECT_EQ(f.fade, 256);
    EXPECT_EQ(f.reach, 600);
    EXPECT_EQ(f.wait, 1058);
    EXPECT_EQ(f.drift, 2426);
    EXPECT_EQ(f.step, 512);
    EXPECT_EQ(f.block, 64);
    EXPECT_EQ(SpliceSlackAt(f, 1.33), 446);  // 81.6 ms sequences
    EXPECT_EQ(SpliceSlackAt(f, 0.8), 358);   // 65 ms
    EXPECT_EQ(SpliceSlackAt(f, 0.5), 882);   // 40 ms
    EXPECT_EQ(SpliceSlackAt(f, 2.0), 992);   // 90 ms
    EXPECT_EQ(SpliceSlackAt(f, 1.0), 44);    // the least, 1 ms: at 1 the drift stays where it is
}

// A re-timed 440 Hz tone of amplitude 12000: its length, its pitch, and its level to its last sample.
void ToneKeepsItsLevel(const Retiming& t, const Samples& tone, float factor, int rate)
{
    ASSERT_EQ(t.status, StretchStatus::Done);
    const Samples& out = t.out;
    ASSERT_EQ(out.size(), std::size_t(double(tone.size()) * double(factor)));
    EXPECT_LT(std::abs(Cents(CrossingFrequency(out, rate), 440.0)), 1.0);
    // Every piece of four periods at the tone's level (a piece of whole periods, so that
    // the tone's own level varies by under 0.2 % from one to the next), the last one ending
    // on the last sample, and no step between two samples steeper than the tone's own: a
    // splice that jumps or cancels, or fades into silence, shows as a dip or a step.
    const std::size_t piece = std::size_t(std::lround(4.0 * rate / 440.0));
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + piece <= out.size(); i += piece)
        starts.push_back(i);
    starts.push_back(out.size() - piece);
    const double level = 12000.0 / std::sqrt(2.0);
    double least = 1e9, steepest = 0.0;
    std::size_t dip = 0;
    for (const std::size_t i : starts) {
        double sq = 0.0;
        for (std::size_t j = i; j < i + piece; ++j)
            sq += double(out[j]) * double(out[j]);
        if (std::sqrt(sq / double(piece)) < least) {
            least = std::sqrt(sq / double(piece));
            dip = i;
        }
    }
    for (std::size_t i = 1; i < out.size(); ++i)
        steepest = std::max(steepest, std::abs(double(out[i]) - double(out[i - 1])));
    EXPECT_GT(least, 0.99 * level) << "a dip at output frame " << dip << " of " << out.size();
    EXPECT_LT(steepest, 1.02 * 12000.0 * 2.0 * std::sin(kPi * 440.0 / rate) + 2.0) << "a step";
}

// The same sound at every rate: at each rate and factor the length is exact, every click of a
// click train comes out once, sharp and at factor × its time, and a tone keeps its pitch and its
// level through every splice to its last sample (near the end a splice fades from the input and
// lands where the rest of the output stays within it, never in the silence past its end), tones
// of two lengths, so that the end meets the splices in more places.
TEST(StretchSplice, SoundsTheSameAtEveryRate)
{
    for (const int rate : {8000, 22050, 44100, 48000, 96000}) {
        const Samples clicks = ClickTrain(12, true, rate);  // 2.5 s
        const Clicks want = FindClicks(clicks, rate);
        ASSERT_EQ(want.found, 12);
        for (const float factor : {0.5f, 0.8f, 1.33f, 2.0f}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, factor " + std::to_string(factor));
            const Retiming c = Retime(clicks, 1, factor, 0.0f, 2, StretchKernelKind::Fast, 1 << 20, rate);
            ASSERT_EQ(c.status, StretchStatus::Done);
            EXPECT_EQ(c.out.size(), std::size_t(double(clicks.size()) * double(factor)));
            const Clicks got = FindClicks(c.out, rate);
            ASSERT_EQ(got.found, want.found);
            EXPECT_GE(got.leastSharpness, 0.9);
            for (std::size_t k = 0; k < got.seconds.size(); ++k)
                EXPECT_NEAR(got.seconds[k], double(factor) * want.seconds[k], 0.025) << "click " << k;

            for (const double seconds : {2.0, 1.8}) {
                SCOPED_TRACE(std::to_string(seconds) + " s of 440 Hz");
                const Samples tone = Tone(440.0, rate, std::size_t(seconds * rate), 12000.0);
                ToneKeepsItsLevel(Retime(tone, 1, factor, 0.0f, 2, StretchKernelKind::Fast, 1 << 20, rate), tone,
                                  factor, rate);
            }
        }
    }
}

// Inputs shorter than a step or a fade, several channels and the extreme factors: the length is
// exact and every read stays inside (the sanitizers check that).
TEST(StretchSplice, LengthIsExactAtEveryScale)
{
    const Samples speech = SpeechLike(30000);
    for (std::size_t n : {1u, 100u, 255u, 256u, 513u, 3000u, 30000u}) {
        for (int channels : {1, 2, 3}) {
            for (float factor : {kStretchMinFactor, 0.5f, 0.8f, 1.33f, 2.5f, kStretchMaxFactor}) {
                for (float start : {0.0f, 0.5f}) {
                    SCOPED_TRACE(std::to_string(n) + " samples of " + std::to_string(channels) + " channels, factor " +
                                 std::to_string(factor) + " from " + std::to_string(start));
                    const Samples input(speech.begin(), speech.begin() + std::ptrdiff_t(n));
                    const Retiming r = Retime(input, channels, factor, start, 1);
                    const std::int64_t frames = std::int64_t(n) / channels;
                    if (frames == 0) {
                        EXPECT_EQ(r.status, StretchStatus::EmptyInput);
                        continue;
                    }
                    ASSERT_EQ(r.status, StretchStatus::Done);
                    const double scaled = double(frames) * double(factor);
                    EXPECT_EQ(std::int64_t(r.out.size()), std::int64_t(scaled * (1.0 - start)) * channels);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

// The correlation's exact sums, on random samples, the rails (and −1, whose low byte is the
// largest, against the lowest rail), and sizes around the vectors' and the kernels' rounds.
TEST(StretchSplice, KernelSumsAreTheReferences)
{
    std::minstd_rand generator(3);
    std::uniform_int_distribution<int> value(-32768, 32767);
    const auto reference = MakeStretchKernel(StretchKernelKind::Reference, 1);
    // Every kernel that runs here, and the AVX-512 one without VNNI too.
    std::vector<std::unique_ptr<CStretchKernel>> kernels;
    for (StretchKernelKind kind : FastKernels())
        kernels.push_back(MakeStretchKernel(kind, 1));
    if (auto plain = MakeStretchKernelAvx512(1, 1, false)) kernels.push_back(std::move(plain));
    for (std::size_t which = 0; which < kernels.size(); ++which) {
        CStretchKernel* kernel = kernels[which].get();
        const int kind = int(kernel->Kind());
        for (int n : {1, 15, 16, 17, 255, 256, 300, 1100}) {
            for (int lags : {1, 3, 4, 5, 17, 769}) {
                for (int pattern = 0; pattern < 4; ++pattern) {
                    SCOPED_TRACE("kernel " + std::to_string(which) + " (kind " + std::to_string(kind) + ") n " +
                                 std::to_string(n) + " lags " + std::to_string(lags) + " pattern " +
                                 std::to_string(pattern));
                    Samples window(static_cast<std::size_t>(n + lags - 1)), match(static_cast<std::size_t>(n));
                    for (auto& v : window)
                        v = pattern == 0 ? std::int16_t(value(generator)) : std::int16_t(-32768);
                    for (std::size_t i = 0; i < match.size(); ++i)
                        match[i] = pattern == 0   ? std::int16_t(std::max(value(generator), -32767))
                                   : pattern == 1 ? std::int16_t(-32767)
                                   : pattern == 2 ? std::int16_t(i % 2 ? 32767 : -32767)
                                                  : std::int16_t(-1);
                    std::vector<std::int64_t> want(static_cast<std::size_t>(lags)),
                        got(static_cast<std::size_t>(lags), -1);
                    reference->Match(window.data(), match.data(), n, lags, want.data());
                    kernel->Match(window.data(), match.data(), n, lags, got.data());
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
}

// Whole runs: every kernel this processor runs and any pieces the source hands out give the
// whole-buffer run's output.
TEST(StretchSplice, SameOutputFromEveryKernelAndInAnyPieces)
{
    struct Sound {
        const char* name;
        Samples samples;
        int channels;
    };
    const Sound sounds[] = {
        {"speech", SpeechLike(60000), 1},
        {"clicks", ClickTrain(6), 1},
        {"stereo noise", Noise(60000, 20000, 4), 2},
        {"rails", Samples(30000, -32768), 1},
    };
    for (const Sound& sound : sounds) {
        for (float factor : {1.33f, 0.8f}) {
            for (float start : {0.0f, 0.4f}) {
                SCOPED_TRACE(std::string(sound.name) + ", factor " + std::to_string(factor) + " from " +
                             std::to_string(start));
                const Retiming want =
                    Retime(sound.samples, sound.channels, factor, start, 1, StretchKernelKind::Reference);
                ASSERT_EQ(want.status, StretchStatus::Done);
                if (sound.channels == 1) {
                    StretchOptions options;
                    options.form = StretchForm::Splice;
                    options.kernel = StretchKernelKind::Reference;
                    EXPECT_TRUE(StretchPcm16(sound.samples, factor, start, 1, options).samples == want.out);
                }
                for (StretchKernelKind kind : FastKernels()) {
                    EXPECT_TRUE(Retime(sound.samples, sound.channels, factor, start, 1, kind).out == want.out);
                }
                for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4093)}) {
                    EXPECT_TRUE(
                        Retime(sound.samples, sound.channels, factor, start, 1, StretchKernelKind::Fast, piece).out ==
                        want.out)
                        << "pieces of " << piece;
                }
            }
        }
    }
}

}  // namespace
