#pragma once
// The frequency of a steady tone to a small fraction of a cent: the phase of the tone at a guess
// is read in two windows, and the turn the phase made between them corrects the guess.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace stretchtest {

// The tone's phasor at `hz` over `length` samples of channel `channel` (of `channels`) from
// `from`, under a Hann window.
inline std::complex<double> PhasorAt(const std::vector<std::int16_t>& s, int channels, int channel, std::size_t from,
                                     std::size_t length, double hz, double rate)
{
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double n = static_cast<double>(from + i);
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(i) + 0.5) / length);
        const double x = s[(from + i) * channels + channel];
        sum += w * x * std::polar(1.0, -2 * std::numbers::pi * hz * n / rate);
    }
    return sum;
}

// The frequency of the tone in samples [from, to) of `channel`, starting from `guess` (within
// 2 Hz): the windows move apart step by step, each step's turn correcting the guess for the next.
inline double ToneFrequency(const std::vector<std::int16_t>& s, int channels, int channel, std::size_t from,
                            std::size_t to, double guess, double rate)
{
    const std::size_t window = static_cast<std::size_t>(rate / 5);  // 200 ms
    const std::size_t farthest = to - window - from;
    double hz = guess;
    for (std::size_t apart = window;; apart = std::min(apart * 4, farthest)) {
        const std::complex<double> a = PhasorAt(s, channels, channel, from, window, hz, rate);
        const std::complex<double> b = PhasorAt(s, channels, channel, from + apart, window, hz, rate);
        hz += std::arg(b * std::conj(a)) * rate / (2 * std::numbers::pi * static_cast<double>(apart));
        if (apart == farthest) break;
    }
    return hz;
}
inline double Cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

}  // namespace stretchtest
