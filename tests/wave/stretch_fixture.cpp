/*
 * Makes repeatable 16-bit test sounds by calculation and measures the pitch of a tone that has
 * been re-timed. The sounds computed in floating point pass through one rounding and clipping
 * step, while the noise and the full-scale waves are made as integers. Nothing is kept between
 * calls, so the same arguments give the same samples again and a test may build its input anew for
 * each run.
 */
#include "stretch_fixture.h"

#include "wave/StretchKernel.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace stretchtest {

namespace {

// Clamps before rounding, so the result always fits the cast: 40000.0 gives 32767.
std::int16_t Clip(double v)
{
    return std::int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

Samples Tone(double hz, double rate, std::size_t n, double amplitude)
{
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = Clip(amplitude * std::sin(2.0 * kPi * hz * double(i) / rate));
    return s;
}

Samples Noise(std::size_t n, int amplitude, unsigned initialState)
{
    std::minstd_rand generator(initialState);
    // The extra step below zero lets an amplitude of 32767 reach −32768 as well; the clamp below
    // matters only for larger amplitudes.
    std::uniform_int_distribution<int> value(-amplitude - 1, amplitude);
    Samples s(n);
    for (auto& v : s)
        v = std::int16_t(std::clamp(value(generator), -32768, 32767));
    return s;
}

Samples SpeechLike(std::size_t n)
{
    const double rate = 8000.0;
    Samples s(n);
    // Starting at a full cycle puts the first pulse on sample 0.
    double phase = 1.0;
    double f1[2] = {0, 0}, f2[2] = {0, 0};
    // A two-pole filter whose last two outputs live in the caller's array, so each formant needs
    // its own; a radius under 1 makes it ring and die away.
    auto resonator = [rate](double x, double* y, double hz, double radius) {
        const double a1 = 2.0 * radius * std::cos(2.0 * kPi * hz / rate);
        const double out = x + a1 * y[0] - radius * radius * y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double pitch = 115.0 + 35.0 * std::sin(2.0 * kPi * 0.7 * t);
        phase += pitch / rate;
        double pulse = 0.0;
        if (phase >= 1.0) {
            // Keeps the fraction past the cycle's end, so that rounding pulses to whole samples
            // does not shift the average pitch.
            phase -= 1.0;
            pulse = 1.0;
        }
        const double syllable = std::sin(2.0 * kPi * 3.0 * t);
        const double envelope = syllable > 0.2 ? std::sqrt(syllable) : 0.0;
        const double voice = resonator(pulse, f1, 700.0, 0.97) + 0.6 * resonator(pulse, f2, 1220.0, 0.95);
        s[i] = Clip(2600.0 * envelope * voice);
    }
    return s;
}

Samples Extremes(std::size_t n)
{
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The length of one half wave, from 6 to 45 samples, growing by one every 1500.
        const std::size_t period = 6 + (i / 1500) % 40;
        s[i] = (i / period) % 2 ? std::int16_t(-32768) : std::int16_t(32767);
        // In the last 3000 of every 12000 samples, long runs at one rail, up to 700 samples,
        // replace the square wave.
        if ((i / 3000) % 4 == 3) s[i] = (i / 700) % 2 ? std::int16_t(-32768) : std::int16_t(32767);
    }
    return s;
}

double CrossingFrequency(const Samples& s, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // From −100 to 300 the crossing lies a quarter of a sample after the first. The
            // difference is at least 1, so the division is defined.
            const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N − 1 periods; fewer than two enclose none and give 0.
    return crossings < 2 ? 0.0 : double(crossings - 1) * rate / (last - first);
}

std::vector<StretchKernelKind> FastKernels()
{
    std::vector<StretchKernelKind> kinds;
    for (StretchKernelKind kind : {StretchKernelKind::Portable, StretchKernelKind::Avx2, StretchKernelKind::Avx512})
        if (StretchKernelAvailable(kind)) kinds.push_back(kind);
    return kinds;
}

}  // namespace stretchtest
