#pragma once
// The speed change as the frames move forward: the input is read and the output written in
// windows of a few thousand frames, so that the memory of a run is the same for a second of
// sound and for an hour. The frames, offsets and cross-fades are those of StretchPcm16 to the
// bit (for one channel), and the output is the same samples whatever sizes the source hands
// out, even a piece of a frame at a time.
//
// Frames of C interleaved channels: the steps, the search width and the fade are counted in
// frames, offsets are whole frames, the correlation sums the products of all channels and the
// cross-fade runs in each channel with the frame's weights. The classic form reads a file as one
// stream of samples: C = 1.

#include "wave/StretchKernel.h"
#include "wave/StretchTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Where the samples come from. Used by the run's thread only.
class CStretchSource {
public:
    virtual ~CStretchSource() = default;
    // Up to `count` samples into `samples`; how many were read, 0 at the end. Failures throw.
    virtual std::size_t Read(std::int16_t* samples, std::size_t count) = 0;
    // Passes over up to `count` samples; how many were passed. This default reads them.
    virtual std::int64_t Skip(std::int64_t count);
};

// Where the re-timed samples go, in order. Failures throw.
class CStretchSink {
public:
    virtual ~CStretchSink() = default;
    virtual void Write(const std::int16_t* samples, std::size_t count) = 0;
};

struct StretchStreamOptions {
    StretchKernelKind kernel = StretchKernelKind::Fast;
    StretchAlignment alignment = StretchAlignment::Classic;
    int channels = 1;    // C: interleaved samples per frame, 1 … kStretchMaxChannels
    int rateHz = 44100;  // frames a second (> 0): the splicing form's tunables are milliseconds
    // Called now and then with the part of the frames done, 0 … 1; false stops the run (Cancelled).
    std::function<bool(double done)> onProgress;
    // Called after each frame; sums are the kernel's full correlation by offset, as StretchPcm16
    // gives them (computed for the trace only), output the frame's own 2048 × C samples.
    std::function<void(const StretchFrameTrace&)> onFrame;
};

// Input frames kept at once besides the frame's own window, and so the output frames: each read
// of the source asks for up to this many frames. Larger blocks mean fewer calls and the same
// result; 16,384 stereo frames are 64 KiB.
inline constexpr int kStretchStreamBlockFrames = 16384;

// Re-times the `inputSamples` samples that `source` holds (the whole file as StretchPcm16 takes
// it: N = inputSamples / C frames, a piece of a frame at the end left out) by `factor` from the
// point `stretchStart` seconds into a sound of `lengthSec` whole seconds, writing the output's
// `count` × C samples from that point on to `sink`. The layout (in frames) and the mended
// inputs are those of StretchPcm16. A source that ends early reads as zeros. Exceptions of the
// source and the sink pass through; what was written by then stays written.
//
// Memory: about (2 × block + 4 × 2048) × C × 2 bytes, whatever the length.
struct StretchStreamResult {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
};
StretchStreamResult StretchStream(std::int64_t inputSamples, float factor, float stretchStart, int lengthSec,
                                  CStretchSource& source, CStretchSink& sink, const StretchStreamOptions& options = {});

// Re-times everything `source` holds from its start, its length known only when it ends (a
// medium decoded as it goes): the same output as StretchStream over those N frames from the
// start, written out as the frames move forward. `expectedFrames` (the medium's length, if
// known; else 0) only scales onProgress. The layout is that of the N frames once the source
// has ended; NothingLeft when it held nothing.
StretchStreamResult StretchStreamToEnd(float factor, CStretchSource& source, CStretchSink& sink,
                                       std::int64_t expectedFrames, const StretchStreamOptions& options = {});
