/*
 * Builds a ramp of fade weights for a divisor and mixes a new input frame into existing output
 * with it. The table widens each ramp to one weight per interleaved sample and keeps it, so the
 * mixing loop needs no notion of channels. The weight count alone sets how many samples are mixed.
 */
#include "wave/StretchFade.h"

#include "wave/StretchTypes.h"

#include <algorithm>

std::vector<float> StretchFadeWeights(int divisor)
{
    std::vector<float> weights;
    if (divisor < 1) return weights;
    weights.reserve(std::size_t(std::min(divisor + 2, kStretchWindow)));
    const double step = 1.0 / double(divisor);
    float w = 0.0f;
    while (w <= 1.0f && weights.size() < std::size_t(kStretchWindow)) {
        weights.push_back(w);
        w = float(double(w) + step);
    }
    return weights;
}

std::span<const float> CStretchFadeTable::Weights(int divisor)
{
    if (divisor < 1) return {};
    if (std::size_t(divisor) >= m_weights.size()) m_weights.resize(std::size_t(divisor) + 1);
    std::vector<float>& weights = m_weights[std::size_t(divisor)];
    // Empty means not built yet, as a built ramp holds at least the weight 0. Two channels with
    // divisor 2 give 0, 0, 0.5, 0.5, 1, 1.
    if (weights.empty()) {
        std::vector<float> plain = StretchFadeWeights(divisor);
        if (m_channels == 1) {
            weights = std::move(plain);
        } else {
            const std::size_t C = std::size_t(m_channels);
            weights.resize(plain.size() * C);
            for (std::size_t i = 0; i < weights.size(); ++i)
                weights[i] = plain[i / C];
        }
    }
    return weights;
}

void StretchCrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights)
{
    const std::size_t n = weights.size();
    for (std::size_t c = 0; c < n; ++c) {
        const double w = weights[c];
        // 1 − w, x × (1 − w) and y × w are exact in double; each term then rounds to single.
        const float u = float(double(output[c]) * (1.0 - w));
        const float t = float(double(input[c]) * w);
        const double sum = double(u) + double(t);
        const float v = float(sum);
        int r = int(sum);  // toward zero
        // 2.5 gives 3 and −2.5 stays −2. A sum just under 3 whose v rounds to 3 also gives 3,
        // through a difference of 1.
        if (double(v) - double(r) >= 0.5) ++r;
        output[c] = std::int16_t(r);
    }
}
