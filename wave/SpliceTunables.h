#pragma once
// The splicing form's tunables (SpliceEngine.h), in milliseconds so that a sound keeps its
// character at every sample rate. They were chosen at 44.1 kHz, where each gives the frame count
// named beside it. Changing one changes every re-timed file.

#include <cstdint>

// The cross-fade of a splice, and the span compared to place it (256 frames at 44.1 kHz).
// Longer fades blur more of the sound around a splice; shorter ones click and compare less of it.
inline constexpr double kSpliceFadeMs = 5.805;
// How far from the timing's position a splice may land (±600): more than the period of the lowest
// voice, so that one whole period is always among the positions. Wider finds better matches in
// music (log-spectral distance 1.0 dB against 1.2 at ±8.7 ms with the slack of ±4.4 ms) at less
// cost, since with the wider slack below a run splices less often.
inline constexpr double kSpliceReachMs = 13.605;
// The drift let run before a splice (±450). Smaller means more splices for the same timing.
inline constexpr double kSpliceSlackMs = 10.204;
// The drift at which a splice no longer waits for an attack to pass (±1500).
inline constexpr double kSpliceDriftMs = 34.014;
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
    int fade = 0;
    int reach = 0;
    int slack = 0;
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
