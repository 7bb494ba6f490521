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

#include "wave/StretchTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The classic form's search is mirrored: it compares the frame at shift s with the output at
// O + L − 2 − s but places it at O − L + s, so a frame lands 2 × (L − 1 − b) frames away from
// where it matched best. A steady 440 Hz tone then comes out at about 461 Hz (factor 1.33) or
// 444 Hz (0.8), its level dipping where mismatched frames cancel. The player has always written
// it so; the splicing form (SpliceEngine.h) keeps the pitch.

// The offset a frame is placed at, from its 2L − 1 sums by shift: the first shift with the
// largest sum, or `previous` when no sum is above 0.
int StretchPickOffset(std::span<const float> sums, int previous);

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
    virtual int Search(const std::int16_t* frame, const std::int16_t* output, int previous);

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

// The makers of each kind, one per file; the Avx2 and Avx512 ones give null where the processor
// lacks them.
std::unique_ptr<CStretchKernel> MakeStretchKernelReference(int halfWidth, int channels);
std::unique_ptr<CStretchKernel> MakeStretchKernelPortable(int halfWidth, int channels);
std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth, int channels);
// `vnni`: the correlation's multiply-adds in one instruction where the processor has VNNI; false
// takes the two-instruction path everywhere (the same sums; for the tests).
std::unique_ptr<CStretchKernel> MakeStretchKernelAvx512(int halfWidth, int channels, bool vnni = true);
