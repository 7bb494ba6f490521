#pragma once
// The player's form of the speed change (StretchAlignment::Matched): the output is the input
// copied as it is, and where the output's timing has drifted from factor × the input's by more
// than kSpliceSlack frames, it jumps to the input position near the one the timing wants where
// the input continues most like the output did, with a short cross-fade. A sound is thus never
// faded through frames of itself at other offsets (which smears harmonics and attacks): between
// the splices every sample is the input's own, and each splice is a few milliseconds.
//
// Steps of kSpliceStep output frames. At each, with y the output frame and q the input frame
// the output would continue with, t = y / factor (truncated) is where the timing wants the
// input to be. When |q − t| ≤ kSpliceSlack the step copies the input on from q. Otherwise it
// looks at every input position x within t ± kSpliceReach (from 0 on) and takes the one whose
// kSpliceFade frames correlate best, normalised by their energy, with the kSpliceFade frames
// that would have come next (the correlation of the channels' mean, or where the channels
// cancel in it the sum of each channel's, exact in 64-bit integers; ties go to the smaller x;
// after a silent continuation, the x nearest t), fades those next frames into the frames at x
// over kSpliceFade frames (a smoothstep, whose weights and their mirror add up to 1) and copies
// on from there.
//
// A splice from q to x plays the input between them twice (x < q) or not at all (x > q), and
// fades the kSpliceFade frames after them. So a splice whose span [min(q, x), max(q, x) +
// kSpliceFade) holds an onset (a block of kSpliceBlock frames with 16 times the energy of each of
// the 8 before it, above a floor) or the blocks just around one is not taken: the step takes the
// best position whose span holds none, or, when there is none, copies on and splices later,
// unless the drift has reached kSpliceDrift. Every attack is then copied once and whole.
//
// The output holds layout.count frames, those of output frames layout.skip on, exactly; the
// input read past its end is silence. Channels are kept apart: the position and the fade are
// the same for all, each sample is faded in its own channel.

#include "wave/StretchStream.h"

#include <cstdint>
#include <functional>

// Tunables, in frames; chosen at 44.1 kHz, where a frame is 22.7 µs.
// The cross-fade of a splice, and the span compared to place it: 5.8 ms. Longer fades blur
// more of the sound around a splice; shorter ones click and compare less of it.
inline constexpr int kSpliceFade = 256;
// How far from the timing's position a splice may land: ±13.6 ms, more than the period of the
// lowest voice, so that one whole period is always among the positions. Wider finds better
// matches in music (log-spectral distance 1.0 dB against 1.2 at ±8.7 ms with the slack of
// ±4.4 ms) at less cost, since with the wider slack below a run splices less often.
inline constexpr int kSpliceReach = 600;
// The drift let run before a splice: ±10.2 ms. Smaller means more splices for the same timing.
inline constexpr int kSpliceSlack = 450;
// The drift at which a splice no longer waits for an attack to pass: ±34 ms.
inline constexpr int kSpliceDrift = 1500;
// Output frames between two decisions: 11.6 ms.
inline constexpr int kSpliceStep = 512;
// Frames of one block of the onset test: 1.45 ms.
inline constexpr int kSpliceBlock = 64;

// Runs the splicing form over `layout` (from PlanStretch, in frames of `channels` samples),
// reading the input from `source` and writing layout.count frames to `sink`. `onProgress`, when
// set, is called now and then with the part done; false stops the run (Cancelled). OutOfMemory
// is thrown as std::bad_alloc; the source's and the sink's exceptions pass through.
// Memory: a few tens of KiB per channel, whatever the length.
StretchStatus StretchSplice(const StretchLayout& layout, float factor, int channels, StretchKernelKind kernel,
                            CStretchSource& source, CStretchSink& sink,
                            const std::function<bool(double done)>& onProgress);

// The same over everything `source` holds from its start, its length N known only when it ends
// (a medium decoded as it goes): the output of StretchSplice over those N frames, written as it
// goes. `expectedFrames` (0 when unknown) only scales onProgress. Fills `layout` with that of the N
// frames once the source has ended; NothingLeft when it held nothing, TooLong past the longest input.
StretchStatus StretchSpliceToEnd(float factor, int channels, StretchKernelKind kernel, CStretchSource& source,
                                 CStretchSink& sink, std::int64_t expectedFrames,
                                 const std::function<bool(double done)>& onProgress, StretchLayout& layout);
