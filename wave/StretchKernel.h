#pragma once
// The inner loops of the speed change, apart from the algorithm around them: the correlation
// search, where the time goes ((2L − 1) × (3L − 1) products per frame, 172,551 for factor 1.33),
// and the cross-fade (about 1700 samples per frame).
//
// For each shift s = 0 … 2L − 2 a kernel gives the sum
//     C(s) = Σ R[i] × S[i], i = 0 … 3L − 2, in ascending order,
// where R holds the frame's first L input samples at indexes L − 1 … 2L − 2 and zeros elsewhere,
// and S holds the L output samples at the frame's nominal position at indexes s … s + L − 1 and
// zeros elsewhere. Each product is a 32-bit integer; the sum is single precision starting at 0,
// each addition computed in double precision and rounded to single precision. Every kernel gives
// the same bits: the rounding order of each sum is part of the result (it picks the offset).
//
// A kernel object is made once per run for one half width L and keeps its scratch buffers; it is
// used by one thread at a time.

#include <cstdint>
#include <memory>
#include <span>

enum class StretchKernelKind {
    Reference,  // the sum exactly as written above, all 3L − 1 products of every shift
    Portable,   // only the products of frame samples, many shifts at once, plain C++
    Avx2,       // as Portable, in AVX2 and FMA registers (x86-64 processors that have them)
    Fast,       // the fastest of the above that this processor runs
};

class CStretchKernel {
public:
    virtual ~CStretchKernel() = default;

    virtual StretchKernelKind Kind() const = 0;

    // frame: the L input samples A[I] … A[I + L − 1]; output: the L output samples
    // B[O − 1] … B[O + L − 2]; sums: 2L − 1 values, sums[s] = C(s).
    virtual void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) = 0;

    // The cross-fade of StretchCrossFade (StretchFade.h), to the same bits; this default is that
    // plain loop.
    virtual void CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights);
};

// True when `kind` runs on this processor (Reference, Portable and Fast always do).
bool StretchKernelAvailable(StretchKernelKind kind);

// A kernel of `kind` for half width `halfWidth` (≥ 1); Fast picks the best available one.
// Null when `kind` is not available here.
std::unique_ptr<CStretchKernel> MakeStretchKernel(StretchKernelKind kind, int halfWidth);

// The makers of each kind, one per file; the Avx2 one gives null where the processor lacks it.
std::unique_ptr<CStretchKernel> MakeStretchKernelReference(int halfWidth);
std::unique_ptr<CStretchKernel> MakeStretchKernelPortable(int halfWidth);
std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth);
