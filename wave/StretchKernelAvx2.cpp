// The correlation sums of kAvx2Lanes shifts side by side in AVX2 registers, four shifts per
// register. Per step and register: one fused multiply-add (exact: the product and the sum are
// integers far below 2^53, so it equals the product added in double), one rounding to single
// precision and the widening back. The registers are independent chains, enough of them to keep
// the conversion units busy while each chain waits for its previous step.

#include "wave/StretchKernel.h"
#include "wave/StretchKernelLanes.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <algorithm>

namespace {

// Registers of four shifts summed at once, and the shifts that makes. Fewer registers leave the
// units idle during each chain's latency; more add zero products at the block edges (up to
// kAvx2Lanes − 1 per lane) and run out of registers.
constexpr int kAvx2Registers = 8;
constexpr int kAvx2Lanes = 4 * kAvx2Registers;

class CStretchKernelAvx2 final : public CStretchKernel {
public:
    explicit CStretchKernelAvx2(int halfWidth) : m_lanes(halfWidth, kAvx2Lanes) {}

    StretchKernelKind Kind() const override { return StretchKernelKind::Avx2; }

    void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) override
    {
        m_lanes.Load(frame, output);
        const int shifts = m_lanes.Shifts();
        for (int s0 = 0; s0 < shifts; s0 += kAvx2Lanes) {
            alignas(32) float block[kAvx2Lanes];
            SumBlock(s0, block);
            const int n = std::min(kAvx2Lanes, shifts - s0);
            std::copy(block, block + n, sums + s0);
        }
    }

private:
    __attribute__((target("avx2,fma"))) void SumBlock(int s0, float* block) const
    {
        __m256d acc[kAvx2Registers];
        for (auto& a : acc)
            a = _mm256_setzero_pd();
        const int last = m_lanes.Last(s0);
        for (int j = m_lanes.First(s0); j <= last; ++j) {
            const __m256d r = _mm256_set1_pd(m_lanes.Frame(j));
            const double* q = m_lanes.Segment(s0, j);
            for (int g = 0; g < kAvx2Registers; ++g) {
                const __m256d sum = _mm256_fmadd_pd(r, _mm256_loadu_pd(q + 4 * g), acc[g]);
                acc[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
            }
        }
        for (int g = 0; g < kAvx2Registers; ++g)
            _mm_store_ps(block + 4 * g, _mm256_cvtpd_ps(acc[g]));
    }

    CStretchLanes m_lanes;
};

} // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return nullptr;
    return std::make_unique<CStretchKernelAvx2>(halfWidth);
}

#else

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int)
{
    return nullptr;
}

#endif
