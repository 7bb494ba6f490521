#pragma once
// Measures of heard sound, as samples of -1..1 (what SinkMonitor gives): its level, where it is
// loud, its pitch, and its strength at one frequency.

#include <cstddef>
#include <optional>
#include <vector>

namespace testsupport {

using Samples = std::vector<float>;

// The samples [from, to) of `s`, cut to its end.
Samples slice(const Samples& s, std::size_t from, std::size_t to);

// Root mean square; 0 for no samples.
double rms(const Samples& block);

// The RMS of each window of `window` samples, one every `hop` samples (0: hop = window).
std::vector<double> levels(const Samples& s, std::size_t window, std::size_t hop = 0);

// The loudest of those levels; 0 when `s` is shorter than one window.
double loudestLevel(const Samples& s, std::size_t window, std::size_t hop = 0);

// Where the first window of `window` samples at or after `from` louder than `level` starts;
// nothing when no window is.
std::optional<std::size_t> firstLouder(const Samples& s, std::size_t from, std::size_t window, double level);

// Where the sound is: [first, last) covers the windows of `window` samples louder than
// `fraction` of the loudest one. Empty (first == last) for silence.
struct SoundSpan {
    std::size_t first = 0, last = 0;
    std::size_t length() const { return last - first; }
};
SoundSpan soundSpan(const Samples& s, std::size_t window, double fraction = 0.1);

// The frequency of a tone, from the rising crossings of a band around zero (a crossing counts
// only after the signal went below -band and then above +band, so noise near zero does not
// add crossings): crossings per second between the first and the last one. 0 when there are
// fewer than two.
double pitchHz(const Samples& block, int rate, float band = 0.02f);

// The power of one frequency in the block (Goertzel): compared with the power of others, it
// tells a clean tone from a distorted or noisy one.
double powerAt(const Samples& block, double hz, int rate);

}  // namespace testsupport
