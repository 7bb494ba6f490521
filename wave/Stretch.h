#pragma once
// The pitch-keeping speed change behind the "SI" and "SD" buttons, in three forms. The overlap-add
// forms (Classic, the player's original, and Overlap): input frames of 2048 samples are taken
// every 256 samples and laid out every 256 × factor samples; each frame is moved by up to ±L
// samples to where it correlates best with the output already built and cross-faded into it.
// The player's form, Matched (StretchSplice.h), copies the input and splices it where the timing
// needs it. The output lasts factor times as long at the same pitch.
//
// The computation is exact to the bit: every single- and double-precision step of the classic
// form is the one the player has always used, so a file re-timed twice, or on another machine,
// is the same file; the splicing form's decisions rest on exact integer sums.
// Pure: no file, no thread, no global state; the caller reads and writes the files.

#include "wave/StretchKernel.h"
#include "wave/StretchTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct StretchResult {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
    std::vector<std::int16_t> samples;  // output[skip] … output[skip + count − 1]
};

struct StretchOptions {
    StretchKernelKind kernel = StretchKernelKind::Fast;
    StretchAlignment alignment = StretchAlignment::Classic;
    int rateHz = 44100;  // frames a second (> 0): the splicing form's tunables are milliseconds
    // Called after each frame of the overlap-add forms (Classic, Overlap), if set.
    std::function<void(const StretchFrameTrace&)> onFrame;
};

// Re-times `input` (the whole file as 16-bit samples, channels not separated) by `factor` from
// the point `stretchStart` seconds into a sound of `lengthSec` whole seconds, and returns the part
// of the output from that point on.
//
// Within the player's assumptions (lengthSec ≥ 1, 0 ≤ stretchStart ≤ lengthSec) and with the
// Classic alignment the result is the one the player has always written. Outside them the reached point is mended
// instead of dividing by zero or writing a negative count: a start that is negative or not a number counts as the start
// of the sound; a start past the length, or any positive start of a sound shorter than one second (lengthSec ≤ 0), is
// past the end (NothingLeft). A sound shorter than one second is thus re-timed whole from its start.
//
// The player's output buffer held 102,400,000 samples, which the frames of inputs above about
// 77 million samples (factor 1.33; 128 million for 0.8) would overrun. Here the output is sized to
// what the frames reach, so such inputs are re-timed like any other, up to kStretchMaxInputSamples;
// the samples past the last frame's reach are 0, as they were in the player's cleared buffer.
//
// Runs on the caller's thread. Memory besides the input: about (2 + 4 × factor) × N bytes.
StretchResult StretchPcm16(std::span<const std::int16_t> input, float factor, float stretchStart, int lengthSec,
                           const StretchOptions& options = {});
