#pragma once
// Measures of a short block of heard samples (-1..1): its level and its pitch.

#include <vector>

namespace e2e {

// Root mean square; 0 for no samples.
double rms(const std::vector<float>& block);

// The frequency of a tone, from the rising crossings of a band around zero (a crossing counts
// only after the signal went below -band and then above +band, so noise near zero does not
// add crossings): crossings per second between the first and the last one. 0 when there are
// fewer than two.
double pitchHz(const std::vector<float>& block, int rate, float band = 0.02f);

}  // namespace e2e
