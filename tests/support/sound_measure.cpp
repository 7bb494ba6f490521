/*
 * Measures level, extent and pitch of a block of samples by plain arithmetic, with no state
 * between calls. The window-based measures share rmsOf and look at whole windows only, so a tail
 * shorter than one window does not count.
 */
#include "tests/support/sound_measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testsupport {

namespace {

// Does not check its range: callers keep `to` within the samples.
double rmsOf(const Samples& s, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

}  // namespace

Samples slice(const Samples& s, std::size_t from, std::size_t to)
{
    to = std::min(to, s.size());
    if (from >= to) return {};
    return Samples(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
}

double rms(const Samples& block)
{
    return rmsOf(block, 0, block.size());
}

std::vector<double> levels(const Samples& s, std::size_t window, std::size_t hop)
{
    std::vector<double> out;
    if (window == 0) return out;
    if (hop == 0) hop = window;
    // Ten samples with window 4 and hop 2 give windows at 0, 2, 4 and 6.
    for (std::size_t at = 0; at + window <= s.size(); at += hop)
        out.push_back(rmsOf(s, at, at + window));
    return out;
}

double loudestLevel(const Samples& s, std::size_t window, std::size_t hop)
{
    const std::vector<double> all = levels(s, window, hop);
    return all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
}

std::optional<std::size_t> firstLouder(const Samples& s, std::size_t from, std::size_t window, double level)
{
    if (window == 0) return std::nullopt;
    for (std::size_t at = from; at + window <= s.size(); at += window)
        if (rmsOf(s, at, at + window) > level) return at;
    return std::nullopt;
}

SoundSpan soundSpan(const Samples& s, std::size_t window, double fraction)
{
    const std::vector<double> all = levels(s, window);
    SoundSpan span;
    if (all.empty()) return span;
    const double loudest = *std::max_element(all.begin(), all.end());
    if (loudest <= 0.0) return span;
    bool seen = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The comparison is relative to the loudest window, so the overall volume does not matter.
        // With window 480 and only windows 2 and 4 loud, the span is [960, 2400): the quiet window
        // between them is included.
        if (all[i] > loudest * fraction) {
            if (!seen) span.first = i * window;
            seen = true;
            span.last = (i + 1) * window;
        }
    }
    return span;
}

double pitchHz(const Samples& block, int rate, float band)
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
    // N crossings enclose N - 1 periods. At a rate of 48000, 11 crossings spread over 4800 samples
    // give 10 * 48000 / 4800 = 100 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

double powerAt(const Samples& block, double hz, int rate)
{
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double a = 0, b = 0;
    for (const float v : block) {
        // Only the last two states are kept, and the power follows from them after the loop. It is
        // not divided by the block's length, so compare values from blocks of equal length.
        const double c = v + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

}  // namespace testsupport
