#pragma once
// The inner loops of the speed change, apart from the algorithm around them: the correlation
// search, where the time goes ((2L − 1) × (3L − 1) products per frame, 172,551 for factor 1.33),
// and the cross-fade (about 1700 samples per frame).
//
// Frames hold C interleaved channels (C = 1 for the classic form, which reads a file as one
// stream of samples). For each shift s = 0 … 2L − 2 a kernel gives the sum
//     C(s) = Σ R[i] × S[i], i = 0 … (3L − 1) × C − 1, in ascending order,
// where R holds the frame's first L input frames at frames L − 1 … 2L − 2 and zeros elsewhere,
// and S holds the L output frames at the frame's nominal position at frames s … s + L − 1 and
// zeros elsewhere. Each product is a 32-bit integer; the sum is single precision starting at 0,
// each addition computed in double precision and rounded to single precision. Every kernel gives
// the same bits: the rounding order of each sum is part of the result (it picks the offset).
//
// A kernel object is made once per run for one half width L and channel count C and keeps its
// scratch buffers; it is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The form of the re-timing, and for the overlap-add forms where the search looks for a frame's
// offset. The player has always compared the frame at shift s with the output at O + L − 2 − s
// but placed it at O − L + s: the search is mirrored about O − 1, so a frame lands 2 × (L − 1 − b)
// frames away from where it matched best. A steady 440 Hz tone then comes out at about 461 Hz
// (factor 1.33) or 444 Hz (0.8), its level dipping where mismatched frames cancel. Overlap reads
// the same sums the other way round, so the chosen offset is the one placed where the frame
// correlates best: the tone stays at 440 Hz and level. Both still fade each output sample through
// about six 2048-sample frames, which smears attacks and harmonics; Matched (StretchSplice.h)
// copies the input and splices it only where the timing needs it, over a few milliseconds.
enum class StretchAlignment {
    Classic,  // the player's own output, bit for bit: offset b = the first shift with the largest sum
    Overlap,  // offset b = the first b whose sum at shift 2L − 2 − b is the largest; frames placed where they match
    Matched,  // the splicing form of StretchSplice.h: the player's SI and SD
};

// The offset a frame is placed at, from its 2L − 1 sums by shift: the first in the alignment's
// order whose sum is the largest, or `previous` when no sum is above 0.
int StretchPickOffset(std::span<const float> sums, StretchAlignment alignment, int previous);

enum class StretchKernelKind {
    Reference,  // the sum exactly as written above, all 3L − 1 products of every shift
    Portable,   // only the products of frame samples, many shifts at once, plain C++
    Avx2,       // as Portable, in AVX2 and FMA registers (x86-64 processors that have them)
    Fast,       // the fastest of the above that this processor runs
};

class CStretchKernel {
public:
    CStretchKernel(int halfWidth, int channels) : m_halfWidth(halfWidth), m_channels(channels) {}
    virtual ~CStretchKernel() = default;

    virtual StretchKernelKind Kind() const = 0;
    int HalfWidth() const { return m_halfWidth; }
    int Channels() const { return m_channels; }

    // frame: the L input frames A[I] … A[I + L − 1]; output: the L output frames
    // B[O − 1] … B[O + L − 2]; sums: 2L − 1 values, sums[s] = C(s).
    virtual void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) = 0;

    // The frame's offset: StretchPickOffset of the sums Correlate gives, which this default
    // computes. A kernel may find the same offset without every sum to the bit.
    virtual int Search(const std::int16_t* frame, const std::int16_t* output, StretchAlignment alignment, int previous);

    // The cross-fade of StretchCrossFade (StretchFade.h), to the same bits, on samples (the
    // weights repeated for each channel); this default is that plain loop.
    virtual void CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights);

    // The splicing form's correlation (StretchSplice.h), one channel, exact in 64-bit integers:
    //     sums[o] = Σ window[o + i] × pattern[i], i = 0 … n − 1, for o = 0 … lags − 1.
    // `pattern` holds no −32768 (the form reads that sample as −32767), so two products of its
    // samples with any others add up within 32 bits. This default is that plain loop, the
    // reference; being exact, every kernel gives the same sums.
    virtual void Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags, std::int64_t* sums);

private:
    int m_halfWidth;
    int m_channels;
    std::vector<float> m_sums;  // the default Search's sums
};

// True when `kind` runs on this processor (Reference, Portable and Fast always do).
bool StretchKernelAvailable(StretchKernelKind kind);

// A kernel of `kind` for half width `halfWidth` (≥ 1) and `channels` (≥ 1); Fast picks the best
// available one. Null when `kind` is not available here.
std::unique_ptr<CStretchKernel> MakeStretchKernel(StretchKernelKind kind, int halfWidth, int channels = 1);

// The makers of each kind, one per file; the Avx2 one gives null where the processor lacks it.
std::unique_ptr<CStretchKernel> MakeStretchKernelReference(int halfWidth, int channels);
std::unique_ptr<CStretchKernel> MakeStretchKernelPortable(int halfWidth, int channels);
std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth, int channels);
