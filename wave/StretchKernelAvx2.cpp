// The correlation sums of kAvx2Lanes shifts side by side in AVX2 registers, four shifts per
// register, each a chain of steps: add the next product, round to single precision.
//
// The adding is one fused multiply-add, exact: the product and the sum are integers far below
// 2^53, so it equals the product added in double. The rounding is done without leaving double
// registers, because the conversions to single precision and back are the slow part of a step:
// for a sum x with 2^e ≤ |x| < 2^(e+1), adding and subtracting M = 1.5 × 2^(e+29) rounds x to
// the nearest multiple of 2^(e−23), ties to even, which is exactly the single-precision value
// (the spacing of floats in that binade; no sum here is near the float range's ends). 2^e is x
// with its sign and mantissa bits cleared, so M costs one bit mask and one exact multiplication;
// x = 0 gives M = 0.
//
// The cross-fade runs four samples per register as well; its steps are independent, so there it
// is only the width that counts.

#include "wave/StretchFade.h"
#include "wave/StretchKernel.h"
#include "wave/StretchKernelLanes.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <algorithm>

namespace {

// Registers of four shifts summed at once, and the shifts that makes. Fewer registers leave the
// units idle during each chain's latency; more add zero products at the block edges (up to
// kAvx2Lanes − 1 per lane) and run out of the 16 registers. Twelve measured fastest for L = 170
// (4.8 µs a frame against 5.5 with eight and 8.3 with four, Zen 3).
constexpr int kAvx2Registers = 12;
constexpr int kAvx2Lanes = 4 * kAvx2Registers;

class CStretchKernelAvx2 final : public CStretchKernel {
public:
    explicit CStretchKernelAvx2(int halfWidth) : m_lanes(halfWidth, kAvx2Lanes) {}

    StretchKernelKind Kind() const override { return StretchKernelKind::Avx2; }

    void CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights) override
    {
        const std::size_t n = weights.size();
        const std::size_t vectors = n / 4 * 4;
        FadeVectors(output, input, weights.data(), vectors);
        StretchCrossFade(output + vectors, input + vectors, weights.subspan(vectors));
    }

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
        const __m256d exponent = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000));
        const __m256d scale = _mm256_set1_pd(1.5 * 536870912.0);  // 1.5 × 2^29
        for (int j = m_lanes.First(s0); j <= last; ++j) {
            const __m256d r = _mm256_set1_pd(m_lanes.Frame(j));
            const double* q = m_lanes.Segment(s0, j);
            for (int g = 0; g < kAvx2Registers; ++g) {
                const __m256d sum = _mm256_fmadd_pd(r, _mm256_loadu_pd(q + 4 * g), acc[g]);
                const __m256d magic = _mm256_mul_pd(_mm256_and_pd(sum, exponent), scale);
                acc[g] = _mm256_sub_pd(_mm256_add_pd(sum, magic), magic);
            }
        }
        for (int g = 0; g < kAvx2Registers; ++g)
            _mm_store_ps(block + 4 * g, _mm256_cvtpd_ps(acc[g]));
    }

    // Four samples at a time, each step the one of StretchCrossFade: x × (1 − w) and y × w are
    // exact in double and rounded to single, their sum in double is truncated toward zero, and
    // raised by one where its single-precision value lies half a step or more above that.
    __attribute__((target("avx2,fma"))) static void FadeVectors(std::int16_t* output, const std::int16_t* input,
                                                                const float* weights, std::size_t n)
    {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d half = _mm256_set1_pd(0.5);
        for (std::size_t c = 0; c < n; c += 4) {
            const __m256d w = _mm256_cvtps_pd(_mm_loadu_ps(weights + c));
            const __m256d x =
                _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(output + c))));
            const __m256d y =
                _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(input + c))));
            const __m256d u = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(x, _mm256_sub_pd(one, w))));
            const __m256d t = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(y, w)));
            const __m256d sum = _mm256_add_pd(u, t);
            const __m256d v = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
            const __m128i r = _mm256_cvttpd_epi32(sum);
            const __m256d up = _mm256_cmp_pd(_mm256_sub_pd(v, _mm256_cvtepi32_pd(r)), half, _CMP_GE_OQ);
            const __m128i rounded = _mm_add_epi32(r, _mm256_cvttpd_epi32(_mm256_and_pd(up, one)));
            // The results lie within the 16-bit range, so the saturating pack only packs.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(output + c), _mm_packs_epi32(rounded, rounded));
        }
    }

    CStretchLanes m_lanes;
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return nullptr;
    return std::make_unique<CStretchKernelAvx2>(halfWidth);
}

#else

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int)
{
    return nullptr;
}

#endif
