// Choosing a kernel: once per run, by kind; Fast takes the widest vector kernel the processor
// runs (AVX-512, then AVX2) and the portable one elsewhere. All give the same bits.

#include "wave/StretchKernel.h"

#include "wave/StretchFade.h"

#include <vector>

int StretchPickOffset(std::span<const float> sums, int previous)
{
    const int shifts = int(sums.size());
    // The first strictly larger sum wins; a frame where no sum is above 0 keeps the offset.
    float cmax = 0.0f;
    int b = previous;
    for (int i = 0; i < shifts; ++i) {
        const float c = sums[std::size_t(i)];
        if (cmax < c) {
            cmax = c;
            b = i;
        }
    }
    return b;
}

int CStretchKernel::Search(const std::int16_t* frame, const std::int16_t* output, int previous)
{
    m_sums.resize(std::size_t(2 * HalfWidth() - 1));
    Correlate(frame, output, m_sums.data());
    return StretchPickOffset(m_sums, previous);
}

void CStretchKernel::CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights)
{
    StretchCrossFade(output, input, weights);
}

void CStretchKernel::Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags, std::int64_t* sums)
{
    for (int o = 0; o < lags; ++o) {
        std::int64_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += std::int64_t(window[o + i]) * std::int64_t(pattern[i]);
        sums[o] = sum;
    }
}

bool StretchKernelAvailable(StretchKernelKind kind)
{
    if (kind == StretchKernelKind::Avx2) return MakeStretchKernelAvx2(1, 1) != nullptr;
    if (kind == StretchKernelKind::Avx512) return MakeStretchKernelAvx512(1, 1) != nullptr;
    return true;
}

std::unique_ptr<CStretchKernel> MakeStretchKernel(StretchKernelKind kind, int halfWidth, int channels)
{
    switch (kind) {
    case StretchKernelKind::Reference: return MakeStretchKernelReference(halfWidth, channels);
    case StretchKernelKind::Portable: return MakeStretchKernelPortable(halfWidth, channels);
    case StretchKernelKind::Avx2: return MakeStretchKernelAvx2(halfWidth, channels);
    case StretchKernelKind::Avx512: return MakeStretchKernelAvx512(halfWidth, channels);
    case StretchKernelKind::Fast:
        if (auto kernel = MakeStretchKernelAvx512(halfWidth, channels)) return kernel;
        if (auto kernel = MakeStretchKernelAvx2(halfWidth, channels)) return kernel;
        return MakeStretchKernelPortable(halfWidth, channels);
    }
    return nullptr;
}
