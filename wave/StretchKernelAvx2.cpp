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
// The cross-fade runs eight samples per register for its two products and four for the rest; its
// steps are independent, so there it is only the width that counts.
//
// The search (Search) needs the exact sums only where they can decide the offset. It first takes
// every shift's sum approximately: sixteen products per multiply-add of 16-bit pairs (exact in
// 32 bits), the pair sums converted to and added in plain single precision, no rounding chain:
// A(s). Both A(s) and the exact C(s) lie within γ(n) × Σ|products| of the true integer sum
// (γ(n) = n u / (1 − n u), u = 2^−24, n the roundings of each: L × C for C(s), a conversion, the
// lane's additions and three across lanes for A(s)), and Σ|products| ≤ ‖frame‖ × ‖output‖
// (Cauchy–Schwarz); A(s) adds 32768 for each frame sample of −32768 it takes as −32767. So
// with e the sum of both bounds, a shift whose A(s) lies more than 2e below the largest A
// cannot have the largest C, and one whose A(s) + e ≤ 0 has C(s) ≤ 0. When one shift is left and
// its C is certainly above 0 it is the offset; otherwise the exact sums of the few shifts left
// decide, in the order of their shifts, as the full search would.

#include "wave/StretchFade.h"
#include "wave/StretchKernel.h"
#include "wave/StretchKernelLanes.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Registers of four shifts summed at once, and the shifts that makes. Fewer registers leave the
// units idle during each chain's latency; more add zero products at the block edges (up to
// kAvx2Lanes − 1 per lane) and run out of the 16 registers. Twelve measured fastest for L = 170
// (4.8 µs a frame against 5.5 with eight and 8.3 with four, Zen 3).
constexpr int kAvx2Registers = 12;
constexpr int kAvx2Lanes = 4 * kAvx2Registers;

class CStretchKernelAvx2 final : public CStretchKernel {
public:
    CStretchKernelAvx2(int halfWidth, int channels)
        : CStretchKernel(halfWidth, channels), m_lanes(halfWidth, channels, kAvx2Lanes),
          m_samples(halfWidth * channels), m_padded((m_samples + 15) / 16 * 16), m_frameI(std::size_t(m_padded), 0),
          m_windowI(std::size_t((2 * halfWidth - 2) * channels + m_padded), 0), m_frameD(std::size_t(m_samples), 0.0),
          m_windowD(m_windowI.size(), 0.0), m_approx(std::size_t(2 * halfWidth - 1) + 8)
    {
        const double u = 1.0 / 16777216.0;
        auto gamma = [u](double n) { return n * u / (1.0 - n * u); };
        // A small margin over the two bounds for the rounding of the bound itself. A's products
        // meet one conversion, their lane's chain of additions and three steps across lanes.
        m_errorScale = (gamma(double(m_samples)) + gamma(double(m_padded / 16 + 4))) * (1.0 + 1e-6);
    }

    StretchKernelKind Kind() const override { return StretchKernelKind::Avx2; }

    void CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights) override
    {
        const std::size_t n = weights.size();
        const std::size_t vectors = n / 8 * 8;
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

    int Search(const std::int16_t* frame, const std::int16_t* output, int previous) override
    {
        const int L = HalfWidth();
        const int C = Channels();
        const int shifts = 2 * L - 1;
        // Window index x + o × C holds the output sample the frame's sample x meets at offset o
        // (shift 2L − 2 − o): the L × C samples sit after (L − 1) × C zeros.
        double frameSquares = 0.0, outputSquares = 0.0;
        Prepare(frame, output, frameSquares, outputSquares);
        ApproximateSums();
        const double error =
            m_errorScale * std::sqrt(frameSquares) * std::sqrt(outputSquares) + 32768.0 * double(m_clamped);
        Candidates(error);
        auto offsetOf = [&](int o) { return shifts - 1 - o; };
        if (m_candidates.empty()) return previous;
        if (m_candidates.size() == 1 && double(m_approx[std::size_t(m_candidates[0])]) - error > 0.0)
            return offsetOf(m_candidates[0]);
        const std::size_t lead = std::size_t((L - 1) * C);
        for (int x = 0; x < m_samples; ++x) {
            m_frameD[std::size_t(x)] = double(frame[x]);
            m_windowD[lead + std::size_t(x)] = double(output[x]);
        }
        ExactSums();
        // The exact sums by shift, ascending.
        std::reverse(m_candidates.begin(), m_candidates.end());
        std::reverse(m_exact.begin(), m_exact.end());
        float cmax = 0.0f;
        int b = previous;
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            if (cmax < m_exact[i]) {
                cmax = m_exact[i];
                b = offsetOf(m_candidates[i]);
            }
        }
        return b;
    }

    // Four lags at a time, sixteen products per multiply-add of 16-bit pairs. A pair's sum lies
    // within ±(2^31 − 65536) (the pattern holds no −32768), so it is exact in 32 bits; it is
    // widened to 64 bits with its sign bit flipped (the sum plus 2^31, from 0 to under 2^32) by a
    // mask and a shift, cheaper than the sign extensions, and the 2^31 each added is taken off at
    // the end.
    __attribute__((target("avx2"))) void Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags,
                                               std::int64_t* sums) override
    {
        const int vectors = n / 16 * 16;
        // Eight pair sums a multiply-add, each lifted by 2^31: 2^34 per sixteen samples.
        const std::int64_t lift = std::int64_t(vectors / 16) * (std::int64_t(1) << 34);
        int o = 0;
        for (; o + 4 <= lags; o += 4) {
            __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
            const std::int16_t* w = window + o;
            for (int i = 0; i < vectors; i += 16) {
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern + i));
                a0 = MatchStep(a0, w + i, p);
                a1 = MatchStep(a1, w + i + 1, p);
                a2 = MatchStep(a2, w + i + 2, p);
                a3 = MatchStep(a3, w + i + 3, p);
            }
            const __m256i acc[4] = {a0, a1, a2, a3};
            for (int l = 0; l < 4; ++l) {
                alignas(32) std::int64_t parts[4];
                _mm256_store_si256(reinterpret_cast<__m256i*>(parts), acc[l]);
                std::int64_t sum = parts[0] + parts[1] + parts[2] + parts[3] - lift;
                for (int i = vectors; i < n; ++i)
                    sum += std::int64_t(w[l + i]) * std::int64_t(pattern[i]);
                sums[o + l] = sum;
            }
        }
        if (o < lags) CStretchKernel::Match(window + o, pattern, n, lags - o, sums + o);
    }

private:
    __attribute__((target("avx2"), always_inline)) static __m256i MatchStep(__m256i acc, const std::int16_t* w,
                                                                            __m256i p)
    {
        const __m256i m =
            _mm256_xor_si256(_mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)), p),
                             _mm256_set1_epi32(INT32_MIN));
        const __m256i low = _mm256_set1_epi64x(0xFFFFFFFF);
        return _mm256_add_epi64(acc, _mm256_add_epi64(_mm256_and_si256(m, low), _mm256_srli_epi64(m, 32)));
    }

    // The frame and the output window as 16-bit pairs for the multiply-adds, and their squared
    // norms (exact: the sums of squares stay far below 2^53). A frame sample of −32768 is taken
    // as −32767, so that no pair of products reaches 2^31: each such sample moves A(s) by at most
    // 32768, which the error bound adds (m_clamped of them).
    __attribute__((target("avx2,fma"))) void Prepare(const std::int16_t* frame, const std::int16_t* output,
                                                     double& frameSquares, double& outputSquares)
    {
        const std::size_t lead = std::size_t((HalfWidth() - 1) * Channels());
        frameSquares = Squares(frame);
        outputSquares = Squares(output);
        std::copy(output, output + m_samples, m_windowI.begin() + std::ptrdiff_t(lead));
        m_clamped = 0;
        for (int x = 0; x < m_samples; ++x) {
            const std::int16_t v = frame[x];
            m_clamped += v == INT16_MIN;
            m_frameI[std::size_t(x)] = v == INT16_MIN ? std::int16_t(-32767) : v;
        }
    }

    __attribute__((target("avx2,fma"))) double Squares(const std::int16_t* from) const
    {
        __m256d squares = _mm256_setzero_pd();
        int x = 0;
        for (; x + 8 <= m_samples; x += 8) {
            const __m256 v =
                _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x))));
            const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
            const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
            squares = _mm256_fmadd_pd(lo, lo, _mm256_fmadd_pd(hi, hi, squares));
        }
        alignas(32) double parts[4];
        _mm256_store_pd(parts, squares);
        double sum = parts[0] + parts[1] + parts[2] + parts[3];
        for (; x < m_samples; ++x)
            sum += double(from[x]) * double(from[x]);
        return sum;
    }

    __attribute__((target("avx2,fma"), always_inline)) static __m256 PairStep(__m256i rv, const std::int16_t* w,
                                                                              __m256 a)
    {
        const __m256i pairs = _mm256_madd_epi16(rv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)));
        return _mm256_add_ps(a, _mm256_cvtepi32_ps(pairs));
    }

    // m_approx[o] ≈ Σ frame[x] × window[x + o × C]: sixteen products per multiply-add of 16-bit
    // pairs, exact in 32 bits, each pair's sum converted to single precision and added there;
    // eight offsets at a time share each load of the frame, eight independent chains.
    __attribute__((target("avx2,fma"))) void ApproximateSums()
    {
        const int C = Channels();
        const int shifts = 2 * HalfWidth() - 1;
        const std::int16_t* r = m_frameI.data();
        for (int o0 = 0; o0 < shifts; o0 += 8) {
            const int lanes = std::min(8, shifts - o0);
            auto at = [&](int i) { return m_windowI.data() + std::size_t((o0 + std::min(i, lanes - 1)) * C); };
            const std::int16_t *w0 = at(0), *w1 = at(1), *w2 = at(2), *w3 = at(3), *w4 = at(4), *w5 = at(5),
                               *w6 = at(6), *w7 = at(7);
            __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
            for (int x = 0; x < m_padded; x += 16) {
                const __m256i rv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x));
                a0 = PairStep(rv, w0 + x, a0);
                a1 = PairStep(rv, w1 + x, a1);
                a2 = PairStep(rv, w2 + x, a2);
                a3 = PairStep(rv, w3 + x, a3);
                a4 = PairStep(rv, w4 + x, a4);
                a5 = PairStep(rv, w5 + x, a5);
                a6 = PairStep(rv, w6 + x, a6);
                a7 = PairStep(rv, w7 + x, a7);
            }
            const __m256 acc[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
            // Each lane's eight parts added in three steps: pairs, quads, halves.
            const __m256 h01 = _mm256_hadd_ps(acc[0], acc[1]);
            const __m256 h23 = _mm256_hadd_ps(acc[2], acc[3]);
            const __m256 h45 = _mm256_hadd_ps(acc[4], acc[5]);
            const __m256 h67 = _mm256_hadd_ps(acc[6], acc[7]);
            const __m256 q0123 = _mm256_hadd_ps(h01, h23);
            const __m256 q4567 = _mm256_hadd_ps(h45, h67);
            const __m256 lo = _mm256_permute2f128_ps(q0123, q4567, 0x20);
            const __m256 hi = _mm256_permute2f128_ps(q0123, q4567, 0x31);
            _mm256_storeu_ps(m_approx.data() + o0, _mm256_add_ps(lo, hi));
        }
    }

    // m_candidates = the offsets o, ascending, whose A(o) lies within 2e of the largest A and above
    // −e. The largest is taken in single precision, where A is (the conversion to double keeps
    // the order), eight offsets a register; the tests in double, as the bound is, four a
    // register, and the offsets that pass are read off the compare masks.
    __attribute__((target("avx2,fma"))) void Candidates(double error)
    {
        const int shifts = 2 * HalfWidth() - 1;
        // ApproximateSums fills whole registers of eight; past the last offset they repeat its A.
        const float* a = m_approx.data();
        __m256 top = _mm256_loadu_ps(a);
        for (int o = 8; o < shifts; o += 8)
            top = _mm256_max_ps(top, _mm256_loadu_ps(a + o));
        __m128 half = _mm_max_ps(_mm256_castps256_ps128(top), _mm256_extractf128_ps(top, 1));
        half = _mm_max_ps(half, _mm_movehl_ps(half, half));
        half = _mm_max_ss(half, _mm_shuffle_ps(half, half, 1));
        const double largest = _mm_cvtss_f32(half);

        const __m256d low = _mm256_set1_pd(largest - 2.0 * error);
        const __m256d margin = _mm256_set1_pd(error);
        const __m256d zero = _mm256_setzero_pd();
        m_candidates.clear();
        for (int o0 = 0; o0 < shifts; o0 += 4) {
            const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(a + o0));
            const __m256d nearTop = _mm256_cmp_pd(v, low, _CMP_GE_OQ);
            const __m256d aboveZero = _mm256_cmp_pd(_mm256_add_pd(v, margin), zero, _CMP_GT_OQ);
            for (unsigned mask = unsigned(_mm256_movemask_pd(_mm256_and_pd(nearTop, aboveZero))); mask != 0;
                 mask &= mask - 1) {
                const int o = o0 + __builtin_ctz(mask);
                if (o < shifts) m_candidates.push_back(o);
            }
        }
    }

    // m_exact[i] = C(s) of candidate offset m_candidates[i], as the reference adds it: up to four
    // candidates per register, each lane its own chain.
    __attribute__((target("avx2,fma"))) void ExactSums()
    {
        const int C = Channels();
        const std::size_t count = m_candidates.size();
        m_exact.assign(count, 0.0f);
        const __m256d exponent = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000));
        const __m256d scale = _mm256_set1_pd(1.5 * 536870912.0);  // 1.5 × 2^29
        for (std::size_t first = 0; first < count; first += 8) {
            const double* w[8];
            for (std::size_t i = 0; i < 8; ++i)
                w[i] = m_windowD.data() + std::size_t(m_candidates[std::min(first + i, count - 1)] * C);
            __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
            for (int x = 0; x < m_samples; ++x) {
                const __m256d r = _mm256_set1_pd(m_frameD[std::size_t(x)]);
                const __m256d s0 = _mm256_fmadd_pd(r, _mm256_set_pd(w[3][x], w[2][x], w[1][x], w[0][x]), acc0);
                const __m256d s1 = _mm256_fmadd_pd(r, _mm256_set_pd(w[7][x], w[6][x], w[5][x], w[4][x]), acc1);
                const __m256d m0 = _mm256_mul_pd(_mm256_and_pd(s0, exponent), scale);
                const __m256d m1 = _mm256_mul_pd(_mm256_and_pd(s1, exponent), scale);
                acc0 = _mm256_sub_pd(_mm256_add_pd(s0, m0), m0);
                acc1 = _mm256_sub_pd(_mm256_add_pd(s1, m1), m1);
            }
            alignas(32) float sums[8];
            _mm_store_ps(sums, _mm256_cvtpd_ps(acc0));
            _mm_store_ps(sums + 4, _mm256_cvtpd_ps(acc1));
            for (std::size_t i = 0; i < 8 && first + i < count; ++i)
                m_exact[first + i] = sums[i];
        }
    }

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

    // x rounded to single precision without leaving double registers (see the file's head): the
    // conversions there and back are the slow part of a fade step, the magic addition is not.
    __attribute__((target("avx2,fma"))) static __m256d ToSingle(__m256d x)
    {
        const __m256d exponent = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000));
        const __m256d scale = _mm256_set1_pd(1.5 * 536870912.0);  // 1.5 × 2^29
        const __m256d magic = _mm256_mul_pd(_mm256_and_pd(x, exponent), scale);
        return _mm256_sub_pd(_mm256_add_pd(x, magic), magic);
    }

    // Eight samples at a time, each step the one of StretchCrossFade: x × (1 − w) and y × w are
    // exact in double and rounded to single, and their sum s is added in double. Both terms are
    // taken in single precision directly, each rounded once from its exact value as the plain
    // loop rounds it: y × w by one multiplication, x × (1 − w) = x − x × w by one fused
    // multiply-add (1 − w itself has no single-precision form). The plain loop then takes r = s
    // truncated and adds one where fl32(s) − r ≥ 0.5. For s ≥ 0, r ≤ fl32(s) ≤ r + 1 (the
    // rounding keeps the integers around s), so that is floor(fl32(s) + 0.5); for s < 0,
    // fl32(s) ≤ r and it is r: a blend on the sign of s and one truncating conversion in place of
    // the compare chain.
    __attribute__((target("avx2,fma"))) static __m128i FadeHalf(__m128 u, __m128 t)
    {
        const __m256d sum = _mm256_add_pd(_mm256_cvtps_pd(u), _mm256_cvtps_pd(t));
        const __m256d v = ToSingle(sum);
        // Truncating the conversion gives floor(fl32(s) + 0.5) for s ≥ 0 and r for s < 0.
        return _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_add_pd(v, _mm256_set1_pd(0.5)), sum, sum));
    }

    __attribute__((target("avx2,fma"))) static void FadeVectors(std::int16_t* output, const std::int16_t* input,
                                                                const float* weights, std::size_t n)
    {
        for (std::size_t c = 0; c < n; c += 8) {
            const __m256 w = _mm256_loadu_ps(weights + c);
            const __m256 x = _mm256_cvtepi32_ps(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(output + c))));
            const __m256 y =
                _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input + c))));
            const __m256 u = _mm256_fnmadd_ps(x, w, x);
            const __m256 t = _mm256_mul_ps(y, w);
            const __m128i lo = FadeHalf(_mm256_castps256_ps128(u), _mm256_castps256_ps128(t));
            const __m128i hi = FadeHalf(_mm256_extractf128_ps(u, 1), _mm256_extractf128_ps(t, 1));
            // The results lie within the 16-bit range, so the saturating pack only packs.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + c), _mm_packs_epi32(lo, hi));
        }
    }

    CStretchLanes m_lanes;
    int m_samples;                        // L × C
    int m_padded;                         // L × C rounded up to whole registers of sixteen
    std::vector<std::int16_t> m_frameI;   // the frame's samples (−32768 as −32767), then zeros
    std::vector<std::int16_t> m_windowI;  // the output samples between (L − 1) × C zeros before and after
    int m_clamped = 0;                    // the frame's samples of −32768
    std::vector<double> m_frameD;         // the same as doubles, for the exact sums
    std::vector<double> m_windowD;        //
    std::vector<float> m_approx;          // A by offset o (shift 2L − 2 − o)
    std::vector<int> m_candidates;        // offsets o whose exact sum may decide
    std::vector<float> m_exact;           // their exact sums
    double m_errorScale;                  // e / (‖frame‖ × ‖output‖)
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int halfWidth, int channels)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return nullptr;
    return std::make_unique<CStretchKernelAvx2>(halfWidth, channels);
}

#else

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx2(int, int)
{
    return nullptr;
}

#endif
