/*
 * Turns the splicing form's millisecond tunables into frame counts at one rate, and a factor into
 * the drift allowed before a splice, using the perMs of those same frames.
 */
#include "wave/SpliceTunables.h"

#include <algorithm>
#include <cmath>

namespace {

int Frames(double ms, int rateHz)
{
    // A step of 11.610 ms at 44.1 kHz gives 512; at very low rates the floor keeps a length from
    // rounding to 0.
    return std::max(1, int(std::lround(ms * double(rateHz) / 1000.0)));
}

}  // namespace

SpliceFrames SpliceFramesAt(int rateHz)
{
    SpliceFrames f;
    f.fade = Frames(kSpliceFadeMs, rateHz);
    f.reach = Frames(kSpliceReachMs, rateHz);
    f.sync = Frames(kSpliceSyncReachMs, rateHz);
    f.perMs = double(rateHz) / 1000.0;
    f.wait = Frames(kSpliceWaitMs, rateHz);
    f.drift = Frames(kSpliceDriftMs, rateHz);
    f.step = Frames(kSpliceStepMs, rateHz);
    f.block = Frames(kSpliceBlockMs, rateHz);
    f.lowest = std::int64_t(f.drift) + f.reach + std::int64_t(kSpliceOnsetHistory + kSpliceOnsetAfter + 2) * f.block;
    f.highest = std::int64_t(f.drift) + 2 * std::int64_t(f.reach) + 2 * std::int64_t(f.step) +
                2 * std::int64_t(f.fade) + std::int64_t(kSpliceOnsetBefore + kSpliceOnsetAfter + 2) * f.block;
    return f;
}

int SpliceSlackAt(const SpliceFrames& frames, double factor)
{
    const double tempo = std::clamp(1.0 / factor, 0.5, 2.0);
    const double sequence =
        kSpliceSequenceLongMs + (tempo - 0.5) / 1.5 * (kSpliceSequenceShortMs - kSpliceSequenceLongMs);
    // Factor 2 gives a sequence of 90 ms and 22.5 ms of slack, 992 frames at 44.1 kHz; factor 1
    // gives 0, raised to 1 ms.
    const double slack =
        std::clamp(0.5 * sequence * std::abs(1.0 - 1.0 / factor), kSpliceSlackLeastMs, kSpliceSlackMostMs);
    return std::max(1, int(std::lround(slack * frames.perMs)));
}
