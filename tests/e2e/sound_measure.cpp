/*
 * Reduces a block of samples to one figure in a single pass, the level from the squares and the
 * pitch from the spacing of rising crossings.
 */
#include "tests/e2e/sound_measure.h"

#include <cmath>
#include <cstddef>

namespace e2e {

double rms(const std::vector<float>& block)
{
    if (block.empty()) return 0.0;
    double sum = 0.0;
    for (const float s : block)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(block.size()));
}

double pitchHz(const std::vector<float>& block, int rate, float band)
{
    bool below = false;
    std::size_t first = 0, last = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] < -band) {
            below = true;
        } else if (below && block[i] > band) {
            below = false;
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // Crossings bound one period fewer than their count: three at samples 100, 200 and 300 with
    // rate 48000 give 2 * 48000 / 200 = 480 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

}  // namespace e2e
