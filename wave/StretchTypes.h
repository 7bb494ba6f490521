#pragma once
// What the speed change's two forms and their callers share: the choice of form and kernel, the
// options of a run, where its samples come from and go, the classic layout's tunables and limits,
// the status a run ends with, the layout it computes and the trace of one frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// The form of the re-timing (Stretch.h runs either).
enum class StretchForm {
    // The player's original overlap-add form, bit for bit (StretchClassic.h): frames of 2048 samples
    // cross-faded every 256 × factor samples at the offset its mirrored search picks.
    Classic,
    // The player's SI and SD (StretchSplice.h, SpliceEngine.h): the input copied as it is and spliced
    // where the timing needs it, over a few milliseconds.
    Splice,
};

// The inner loops' implementation (StretchKernel.h). All give the same bits.
enum class StretchKernelKind {
    Reference,  // every product as the sums are defined, plainly
    Portable,   // only the products of frame samples, many shifts at once, plain C++
    Avx2,       // as Portable, in AVX2 and FMA registers (x86-64 processors that have them)
    Avx512,     // the splicing form's correlation in AVX-512 registers, the rest as Avx2 (AVX-512BW)
    Fast,       // the fastest of the above that this processor runs
};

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

struct StretchFrameTrace;

// The splicing form's sample rates: its tunables are milliseconds.
inline constexpr int kStretchMaxRate = 768000;

struct StretchOptions {
    StretchForm form = StretchForm::Classic;
    StretchKernelKind kernel = StretchKernelKind::Fast;
    int channels = 1;    // C: interleaved samples per frame, 1 … kStretchMaxChannels
    int rateHz = 44100;  // frames a second, 1 … kStretchMaxRate (the splicing form's; the classic one has none)
    // Called now and then with the part of the run done, 0 … 1; false stops the run (Cancelled).
    std::function<bool(double done)> onProgress;
    // The classic form's: called after each frame with its trace.
    std::function<void(const StretchFrameTrace&)> onFrame;
};

// Tunables of the layout. They fix the output bit for bit: changing one changes every re-timed file.
// Input frame step, in samples; the output step is 256 × factor and the search reaches ±L =
// ±128 × factor samples around it. Smaller steps place frames more often (finer timing, shorter
// repeated or dropped pieces); the cost is per frame: (2L − 1) × (3L − 1) products for the literal
// search (172,551 at factor 1.33), about L² in the vector kernels, and 2048 samples written.
inline constexpr int kStretchFrameStep = 256;
// Frame length, in samples: each frame writes this many output samples, the first D or D + 1 of
// them (D ≥ 1369 at factor 1.33, ≥ 1641 at 0.8) cross-faded into what the previous frames wrote
// and the rest copied. Longer frames fade over more samples (smoother joins, more smearing of
// attacks) and cost more to write.
inline constexpr int kStretchWindow = 2048;
// The largest input re-timed, in samples. Below it the frame count stays under 2^24, where the
// frame loop's single-precision `k < F` test is still an exact integer comparison.
inline constexpr std::int64_t kStretchMaxInputSamples = (std::int64_t(1) << 24) * kStretchFrameStep - kStretchFrameStep;

enum class StretchStatus {
    Done,         // the `count` output samples from the reached point on were made
    NothingLeft,  // the reached point is at or past the end of the sound: nothing to write
    EmptyInput,   // no input samples: nothing to write
    BadFactor,    // the factor is not finite or outside kStretchMinFactor … kStretchMaxFactor
    TooLong,      // more than kStretchMaxInputSamples input samples
    OutOfMemory,  // a buffer could not be allocated
    NoKernel,     // the kernel asked for in the options does not run on this processor
    BadChannels,  // a channel count below 1 or above kStretchMaxChannels
    BadRate,      // the splicing form's rate below 1 or above kStretchMaxRate
    Cancelled,    // the progress callback asked to stop
};

// Channels a frame may hold.
inline constexpr int kStretchMaxChannels = 16;

// Factors whose frames fit the layout: at least one sample of search width (L ≥ 1) and a
// cross-fade of at least one sample at every offset (2 × 256 × factor ≤ about 2048).
inline constexpr float kStretchMinFactor = 2.0f / kStretchFrameStep;
inline constexpr float kStretchMaxFactor = 4.0f;

// The derived quantities of one run; integers are sample counts or indexes.
struct StretchLayout {
    std::int64_t inputSamples = 0;  // N
    int hop = 0;                    // H: output step of the frames, 256 × factor truncated
    int halfWidth = 0;              // L: half the search width, 256 × factor / 2 truncated
    std::int64_t frames = 0;        // F = N / 256 + 1
    std::int64_t inputBuffer = 0;   // samples of the zero-padded input: F × 256 + 2048
    std::int64_t outputBuffer = 0;  // samples of the output the frames reach (0 when none ran)
    double startFraction = 0.0;     // reached point as a fraction of the length, 0 … 1
    std::int64_t firstFrame = 0;    // k0
    std::int64_t count = 0;         // M: output samples written
    std::int64_t skip = 0;          // index of the first output sample written
};

// What one frame did, for tests and diagnostics. The spans are valid during the call only.
struct StretchFrameTrace {
    std::int64_t frame = 0;                // k
    std::int64_t inputStart = 0;           // I = (k + 1) × 256
    std::int64_t nominal = 0;              // O = (k + 1) × H
    int span = 0;                          // the previous offset (L for frame 0)
    int offset = 0;                        // b: the best shift, 0 … 2L − 2
    std::int64_t windowStart = 0;          // P = O − L + b
    int fadeDivisor = 0;                   // D
    int fadeLength = 0;                    // samples cross-faded; the other 2048 − fadeLength are copied
    std::span<const float> sums;           // the kernel's sums the offset was chosen from, by shift
    std::span<const std::int16_t> output;  // the whole output as this frame left it
};
