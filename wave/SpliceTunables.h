#pragma once
// The splicing form's tunables (SpliceEngine.h), in milliseconds so that a sound keeps its
// character at every sample rate. They were chosen at 44.1 kHz, where each gives the frame count
// named beside it. Changing one changes every re-timed file.

#include <cstdint>

// The cross-fade of a splice, and the span compared to place it (256 frames at 44.1 kHz).
// Longer fades blur more of the sound around a splice; shorter ones click and compare less of it.
inline constexpr double kSpliceFadeMs = 5.805;
// How far from its target a splice may land (±600): more than the period of the lowest voice, so
// that one whole period is always among the positions.
inline constexpr double kSpliceReachMs = 13.605;
// The input copied between two splices, by the factor: the longer it is, the fewer splices (each
// of them a place where the sound is not the input's own) but the farther the timing strays
// between them. Long at factors above 1, where each splice plays a piece again, short below,
// where it leaves one out: from kSpliceSequenceLongMs at factor 2 (and above) to
// kSpliceSequenceShortMs at 0.5 (and below), in a straight line in 1 / factor between.
inline constexpr double kSpliceSequenceLongMs = 90.0;
inline constexpr double kSpliceSequenceShortMs = 40.0;
// The drift let run before a splice is what one sequence makes, from −slack to +slack: half the
// sequence times |1 − 1 / factor|, within these bounds (the upper one keeps each decision inside
// the input it holds).
inline constexpr double kSpliceSlackLeastMs = 1.0;
inline constexpr double kSpliceSlackMostMs = 24.0;
// An attack that would play more than this off its time (of output) is put on time by a splice
// before it, to a position within ±kSpliceSyncReachMs of the one that plays it on time.
inline constexpr double kSpliceOnTimeMs = 8.0;
inline constexpr double kSpliceSyncReachMs = 5.0;
// How far past the slack the drift may run while a splice waits for an attack to pass (it waited
// up to ±1500 with the slack of ±450 that the factors of SI and SD had); and the most drift a
// decision reads around.
inline constexpr double kSpliceWaitMs = 24.0;
inline constexpr double kSpliceDriftMs = 55.0;
// Output between two decisions (512).
inline constexpr double kSpliceStepMs = 11.610;
// One block of the onset test (64).
inline constexpr double kSpliceBlockMs = 1.451;

// Blocks before an onset block whose energy it is compared with, and the blocks around it kept
// out of a splice: the one before (the attack may start there) and the two after (the rest of it).
inline constexpr int kSpliceOnsetHistory = 8;
inline constexpr int kSpliceOnsetBefore = 1;
inline constexpr int kSpliceOnsetAfter = 2;
// An onset block has at least this many times the energy of each block before it, and a mean
// square of at least kSpliceOnsetFloor² (about −41 dB under full scale).
inline constexpr std::int64_t kSpliceOnsetRise = 16;
inline constexpr std::int64_t kSpliceOnsetFloor = 300;

// The tunables in frames at one rate, and the input a decision reads around the timing's position.
struct SpliceFrames {
    double perMs = 0.0;  // frames a millisecond
    int fade = 0;
    int reach = 0;
    int sync = 0;
    int wait = 0;
    int drift = 0;
    int step = 0;
    int block = 0;
    // Frames a decision at input position t may read below t (the onset history of the lowest span
    // it checks) and from t on (the continuation's copy and the frames after the highest position).
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
};

// Each tunable at `rateHz` (> 0), rounded to the nearest frame and at least one.
SpliceFrames SpliceFramesAt(int rateHz);

// The drift let run before a splice at `factor`, in frames of `frames`.
int SpliceSlackAt(const SpliceFrames& frames, double factor);
