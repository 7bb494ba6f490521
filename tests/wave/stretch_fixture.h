#pragma once
// What the speed change's tests re-time and measure: sounds of known make and the pitch of a
// re-timed tone.

#include "wave/StretchTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stretchtest {

using Samples = std::vector<std::int16_t>;

inline constexpr double kPi = 3.14159265358979323846;

// amplitude × sin(2π hz t), rounded and clipped to 16 bits.
Samples Tone(double hz, double rate, std::size_t n, double amplitude);

// Uniform noise in −amplitude − 1 … amplitude.
Samples Noise(std::size_t n, int amplitude, unsigned initialState);

// Voiced syllables at 8 kHz: a glottal pulse train with a wandering pitch through two formant
// resonators, under a syllable envelope with pauses between syllables.
Samples SpeechLike(std::size_t n);

// Full-scale square waves of changing period and runs at both rails.
Samples Extremes(std::size_t n);

// The vector kernels this processor runs, besides the reference: each must give its bits.
std::vector<StretchKernelKind> FastKernels();

// Average frequency from the rising zero crossings, interpolated between samples.
double CrossingFrequency(const Samples& s, double rate);

}  // namespace stretchtest
