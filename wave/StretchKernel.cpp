// Choosing a kernel: once per run, by kind; Fast takes the vector kernel where the processor has
// it and the portable one elsewhere. All give the same bits.

#include "wave/StretchKernel.h"

#include "wave/StretchFade.h"

void CStretchKernel::CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights)
{
    StretchCrossFade(output, input, weights);
}

bool StretchKernelAvailable(StretchKernelKind kind)
{
    if (kind == StretchKernelKind::Avx2) return MakeStretchKernelAvx2(1) != nullptr;
    return true;
}

std::unique_ptr<CStretchKernel> MakeStretchKernel(StretchKernelKind kind, int halfWidth)
{
    switch (kind) {
    case StretchKernelKind::Reference: return MakeStretchKernelReference(halfWidth);
    case StretchKernelKind::Portable: return MakeStretchKernelPortable(halfWidth);
    case StretchKernelKind::Avx2: return MakeStretchKernelAvx2(halfWidth);
    case StretchKernelKind::Fast:
        if (auto kernel = MakeStretchKernelAvx2(halfWidth)) return kernel;
        return MakeStretchKernelPortable(halfWidth);
    }
    return nullptr;
}
