#pragma once
// The cross-fade of one frame into the output already built.

#include <cstdint>
#include <span>
#include <vector>

// The weights w of a cross-fade with divisor D (1 ≤ D ≤ 2047), one per faded sample: 0, then each
// the previous plus 1 / D (the quotient in double precision, the sum rounded to single precision),
// while w ≤ 1. D + 1 of them in exact arithmetic; the single-precision sums give D or D + 1 (1708
// for D = 1707, 1641 for D = 1641). At most 2048: a frame fades no more than its own samples.
std::vector<float> StretchFadeWeights(int divisor);

// The weights of every divisor a run meets, each computed once: the running sum of w is a chain
// of dependent roundings as long as the fade, and the same few hundred divisors come back in
// every frame. With C channels each weight is repeated C times, one per sample of a frame.
// Owned by one run, used by its thread.
class CStretchFadeTable {
public:
    explicit CStretchFadeTable(int channels = 1) : m_channels(channels) {}
    std::span<const float> Weights(int divisor);

private:
    int m_channels;
    std::vector<std::vector<float>> m_weights;  // by divisor; empty until first asked for
};

// output[c] = the fade of output[c] (weight 1 − w) into input[c] (weight w) for c = 0 … n − 1,
// n = weights.size(): each term in double precision rounded to single precision; a positive
// result rounded half up, a negative one truncated toward zero.
void StretchCrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights);
