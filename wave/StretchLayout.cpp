#include "wave/StretchLayout.h"

#include <cmath>

namespace {

// H and L of a factor, or false when its frames do not fit the layout.
bool FrameSteps(float factor, int& hop, int& halfWidth)
{
    if (!std::isfinite(factor) || factor < kStretchMinFactor || factor > kStretchMaxFactor) return false;
    hop = int(float(kStretchFrameStep) * factor);
    halfWidth = int(float(kStretchFrameStep) * factor / 2.0f);
    // The shortest cross-fade, at the largest offset after the smallest: D = 2049 − H − 2L.
    return halfWidth >= 1 && kStretchWindow + 1 - hop - 2 * halfWidth >= 1;
}

// The reached point as a fraction of the length. Within 0 ≤ start ≤ length (length ≥ 1) it is
// start / length; outside, the mended values described at StretchPcm16.
double ReachedFraction(float stretchStart, int lengthSec)
{
    if (!(stretchStart > 0.0f)) return 0.0;
    if (lengthSec <= 0 || double(stretchStart) >= double(lengthSec)) return 1.0;
    return double(stretchStart) / double(lengthSec);
}

}  // namespace

StretchStatus PlanStretch(std::int64_t frames, float factor, float stretchStart, int lengthSec, StretchLayout& layout)
{
    layout.inputSamples = frames;
    if (!FrameSteps(factor, layout.hop, layout.halfWidth)) return StretchStatus::BadFactor;
    if (layout.inputSamples > kStretchMaxInputSamples) return StretchStatus::TooLong;
    const std::int64_t N = layout.inputSamples;
    layout.frames = N / kStretchFrameStep + 1;
    layout.inputBuffer = layout.frames * kStretchFrameStep + kStretchWindow;

    const double p = ReachedFraction(stretchStart, lengthSec);
    layout.startFraction = p;
    layout.firstFrame = std::int64_t(p * double(layout.frames));
    if (layout.firstFrame != 0) layout.firstFrame -= 1;
    const double scaled = double(N) * double(factor);
    layout.count = std::int64_t(scaled * (1.0 - p));
    layout.skip = std::int64_t(scaled - double(layout.count));

    if (N == 0) return StretchStatus::EmptyInput;
    if (p >= 1.0) return StretchStatus::NothingLeft;
    // B reaches as far as the last frame can write, P + 2047 with P at most F × H + L − 2.
    layout.outputBuffer = layout.frames * layout.hop + layout.halfWidth - 2 + kStretchWindow;
    return StretchStatus::Done;
}
