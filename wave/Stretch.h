#pragma once
// The pitch-keeping speed change behind the "SI" and "SD" buttons, in either of its two forms:
// here the run is planned, its options checked, and the form options.form names is run (the
// classic one, StretchClassic.h, or the splicing one, StretchSplice.h, which know nothing of
// each other). The output lasts factor times as long at the same pitch.
//
// Over a whole buffer (StretchPcm16) or as the frames move forward over a source of known length
// (StretchStream) or of a length known only at its end (StretchStreamToEnd): the input read and
// the output written in windows of a few thousand frames, so that the memory of a run is the same
// for a second of sound and for an hour, and the output the same samples whatever sizes the
// source hands out, even a piece of a frame at a time. The computation is exact to the bit: a
// file re-timed twice, or on another machine, is the same file.
// Pure: no file, no thread, no global state; the caller reads and writes the files.

#include "wave/StretchTypes.h"

#include <cstdint>
#include <span>
#include <vector>

struct StretchResult {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
    std::vector<std::int16_t> samples;  // output[skip] … output[skip + count − 1]
};

// Re-times `input` (the whole file as 16-bit samples, channels not separated) by `factor` from
// the point `stretchStart` seconds into a sound of `lengthSec` whole seconds, and returns the part
// of the output from that point on.
//
// Within the player's assumptions (lengthSec ≥ 1, 0 ≤ stretchStart ≤ lengthSec) the classic
// form's result is the one the player has always written. Outside them the reached point is
// mended instead of dividing by zero or writing a negative count: a start that is negative or not
// a number counts as the start of the sound; a start past the length, or any positive start of a
// sound shorter than one second (lengthSec ≤ 0), is past the end (NothingLeft). A sound shorter
// than one second is thus re-timed whole from its start.
//
// The player's output buffer held 102,400,000 samples, which the frames of inputs above about
// 77 million samples (factor 1.33; 128 million for 0.8) would overrun. Here the output is sized to
// what the frames reach, so such inputs are re-timed like any other, up to kStretchMaxInputSamples;
// the samples past the last frame's reach are 0, as they were in the player's cleared buffer.
//
// One channel (options.channels 1). Runs on the caller's thread. Memory besides the input: about
// (2 + 4 × factor) × N bytes for the classic form, the output for the splicing one.
StretchResult StretchPcm16(std::span<const std::int16_t> input, float factor, float stretchStart, int lengthSec,
                           const StretchOptions& options = {});

struct StretchStreamResult {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
};

// Re-times the `inputSamples` samples that `source` holds (N = inputSamples / C frames of
// options.channels, a piece of a frame at the end left out) by `factor` from the point
// `stretchStart` seconds into a sound of `lengthSec` whole seconds, writing the output's `count`
// × C samples from that point on to `sink`. The layout (in frames) and the mended inputs are those
// of StretchPcm16, whose output it is for one channel. A source that ends early reads as zeros.
// Exceptions of the source and the sink pass through; what was written by then stays written.
StretchStreamResult StretchStream(std::int64_t inputSamples, float factor, float stretchStart, int lengthSec,
                                  CStretchSource& source, CStretchSink& sink, const StretchOptions& options = {});

// Re-times everything `source` holds from its start, its length known only when it ends (a
// medium decoded as it goes): the same output as StretchStream over those N frames from the
// start, written out as the frames move forward. `expectedFrames` (the medium's length, if
// known; else 0) only scales onProgress. The layout is that of the N frames once the source
// has ended; NothingLeft when it held nothing.
StretchStreamResult StretchStreamToEnd(float factor, CStretchSource& source, CStretchSink& sink,
                                       std::int64_t expectedFrames, const StretchOptions& options = {});
