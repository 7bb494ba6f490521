// The splicing form's correlation (Match) sixteen lags side by side in AVX-512 registers, for
// processors that have AVX-512BW; the classic form's search and the cross-fade are the AVX2
// kernel's, which every such processor also runs.
//
// Lag o's sum is Σ window[o + i] × pattern[i]. A register holds, for sixteen lags o … o + 15, the
// window's pairs (window[o + j + i], window[o + j + i + 1]) as 32-bit lanes, loaded at once from a
// copy of the window made of such pairs; a multiply-add of 16-bit pairs with the broadcast pattern
// pair (pattern[i], pattern[i + 1]) then adds two products to each lag's lane. With VNNI the
// multiply and the add are one instruction.
//
// The lanes are 32 bits, so each pattern sample is split into its high byte h (signed, −128 …
// 127) and its low byte l (0 … 255), pattern = 256 h + l, and the two are summed apart: 256
// products of a window sample (|w| ≤ 32768) with h stay within 2^30, with l within 256 × 32768 ×
// 255 < 2^31. Every 256 products the lanes are added into 64-bit sums as 256 H + L. Exact: the
// same sums as every other kernel.

#include "wave/StretchKernel.h"

#if defined(__x86_64__) && defined(__GNUC__)

// GCC 12's AVX-512 intrinsics hand an undefined register to their builtins as the unused merge
// source, which -Wmaybe-uninitialized takes for a read of it.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Pattern pairs summed in 32-bit lanes before they are added into the 64-bit sums.
constexpr int kPairsPerFlush = 128;
// Blocks of sixteen lags summed at once: they share each broadcast pattern pair.
constexpr int kBlocks = 4;
constexpr int kLagsPerGroup = 16 * kBlocks;

// The sums of groups of lags into `out` (SUMS_BODY below), in two builds: with VNNI one
// instruction adds a multiply-add of 16-bit pairs to the 32-bit lanes, without it two do. Both
// exact, the same sums.
#define PLYRA_MATCH_SUMS(NAME, TARGET, ADD)                                                                            \
    __attribute__((target(TARGET))) void NAME(const std::uint32_t* pairsFrom, const std::uint32_t* high,               \
                                              const std::uint32_t* low, int pairs, int groups, std::int64_t* out)      \
    {                                                                                                                  \
        for (int g = 0; g < groups; ++g) {                                                                             \
            const std::uint32_t* at = pairsFrom + std::size_t(g * kLagsPerGroup);                                      \
            __m512i sumLo[kBlocks], sumHi[kBlocks]; /* 64-bit sums of lags 0 … 7 and 8 … 15 of each block */       \
            for (int b = 0; b < kBlocks; ++b)                                                                          \
                sumLo[b] = sumHi[b] = _mm512_setzero_si512();                                                          \
            for (int k0 = 0; k0 < pairs; k0 += kPairsPerFlush) {                                                       \
                const int k1 = std::min(pairs, k0 + kPairsPerFlush);                                                   \
                __m512i accH[kBlocks], accL[kBlocks];                                                                  \
                for (int b = 0; b < kBlocks; ++b)                                                                      \
                    accH[b] = accL[b] = _mm512_setzero_si512();                                                        \
                for (int k = k0; k < k1; ++k) {                                                                        \
                    const __m512i h = _mm512_set1_epi32(int(high[k]));                                                 \
                    const __m512i l = _mm512_set1_epi32(int(low[k]));                                                  \
                    for (int b = 0; b < kBlocks; ++b) {                                                                \
                        const __m512i w = _mm512_loadu_si512(at + 16 * b + 2 * k);                                     \
                        accH[b] = ADD(accH[b], w, h);                                                                  \
                        accL[b] = ADD(accL[b], w, l);                                                                  \
                    }                                                                                                  \
                }                                                                                                      \
                for (int b = 0; b < kBlocks; ++b) {                                                                    \
                    /* 256 H + L of each lane, widened to 64 bits. */                                                  \
                    const __m512i hLo = _mm512_cvtepi32_epi64(_mm512_castsi512_si256(accH[b]));                        \
                    const __m512i hHi = _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(accH[b], 1));                  \
                    const __m512i lLo = _mm512_cvtepi32_epi64(_mm512_castsi512_si256(accL[b]));                        \
                    const __m512i lHi = _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(accL[b], 1));                  \
                    sumLo[b] = _mm512_add_epi64(sumLo[b], _mm512_add_epi64(_mm512_slli_epi64(hLo, 8), lLo));           \
                    sumHi[b] = _mm512_add_epi64(sumHi[b], _mm512_add_epi64(_mm512_slli_epi64(hHi, 8), lHi));           \
                }                                                                                                      \
            }                                                                                                          \
            for (int b = 0; b < kBlocks; ++b) {                                                                        \
                _mm512_storeu_si512(out + std::size_t(g * kLagsPerGroup + 16 * b), sumLo[b]);                          \
                _mm512_storeu_si512(out + std::size_t(g * kLagsPerGroup + 16 * b + 8), sumHi[b]);                      \
            }                                                                                                          \
        }                                                                                                              \
    }

#define PLYRA_ADD_VNNI(acc, a, b) _mm512_dpwssd_epi32(acc, a, b)
#define PLYRA_ADD_PLAIN(acc, a, b) _mm512_add_epi32(acc, _mm512_madd_epi16(a, b))
PLYRA_MATCH_SUMS(MatchSumsVnni, "avx512f,avx512bw,avx512vnni", PLYRA_ADD_VNNI)
PLYRA_MATCH_SUMS(MatchSumsPlain, "avx512f,avx512bw", PLYRA_ADD_PLAIN)
#undef PLYRA_ADD_VNNI
#undef PLYRA_ADD_PLAIN
#undef PLYRA_MATCH_SUMS

class CStretchKernelAvx512 final : public CStretchKernel {
public:
    CStretchKernelAvx512(std::unique_ptr<CStretchKernel> avx2, int halfWidth, int channels, bool vnni)
        : CStretchKernel(halfWidth, channels), m_avx2(std::move(avx2)), m_vnni(vnni)
    {
    }

    StretchKernelKind Kind() const override { return StretchKernelKind::Avx512; }

    void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) override
    {
        m_avx2->Correlate(frame, output, sums);
    }
    int Search(const std::int16_t* frame, const std::int16_t* output, int previous) override
    {
        return m_avx2->Search(frame, output, previous);
    }
    void CrossFade(std::int16_t* output, const std::int16_t* input, std::span<const float> weights) override
    {
        m_avx2->CrossFade(output, input, weights);
    }

    void Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags, std::int64_t* sums) override
    {
        const int pairs = (n + 1) / 2;
        // The pattern's pairs of high bytes and of low bytes, a zero after an odd count.
        m_high.assign(std::size_t(pairs), 0);
        m_low.assign(std::size_t(pairs), 0);
        for (int i = 0; i < n; ++i) {
            const int shift = 16 * (i % 2);
            const auto h = std::uint32_t(std::uint16_t(std::int16_t(pattern[i] >> 8)));
            const auto l = std::uint32_t(pattern[i] & 0xFF);
            m_high[std::size_t(i / 2)] |= h << shift;
            m_low[std::size_t(i / 2)] |= l << shift;
        }
        // The window as pairs from every sample, zeros past it, for whole groups of lags.
        const int groups = (lags + kLagsPerGroup - 1) / kLagsPerGroup;
        const std::size_t span = std::size_t(groups * kLagsPerGroup + 2 * pairs);
        const std::size_t samples = std::size_t(n + lags - 1);
        m_window.resize(span + 1);
        std::copy_n(window, samples, m_window.begin());
        std::fill(m_window.begin() + std::ptrdiff_t(samples), m_window.end(), std::int16_t(0));
        m_pairs.resize(span);
        const std::int16_t* w = m_window.data();
        for (std::size_t j = 0; j < span; ++j)
            m_pairs[j] = std::uint32_t(std::uint16_t(w[j])) | (std::uint32_t(std::uint16_t(w[j + 1])) << 16);
        m_sums.resize(std::size_t(groups * kLagsPerGroup));
        (m_vnni ? MatchSumsVnni : MatchSumsPlain)(m_pairs.data(), m_high.data(), m_low.data(), pairs, groups,
                                                  m_sums.data());
        std::copy_n(m_sums.begin(), lags, sums);
    }

private:
    std::unique_ptr<CStretchKernel> m_avx2;
    bool m_vnni;
    std::vector<std::uint32_t> m_high;   // the pattern's high bytes, two to a lane
    std::vector<std::uint32_t> m_low;    // and low bytes
    std::vector<std::int16_t> m_window;  // the window, zeros after it
    std::vector<std::uint32_t> m_pairs;  // the window's pairs from each sample on
    std::vector<std::int64_t> m_sums;    // by lag, whole groups
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx512(int halfWidth, int channels, bool vnni)
{
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) return nullptr;
    std::unique_ptr<CStretchKernel> avx2 = MakeStretchKernelAvx2(halfWidth, channels);
    if (!avx2) return nullptr;
    return std::make_unique<CStretchKernelAvx512>(std::move(avx2), halfWidth, channels,
                                                  vnni && __builtin_cpu_supports("avx512vnni"));
}

#else

std::unique_ptr<CStretchKernel> MakeStretchKernelAvx512(int, int, bool)
{
    return nullptr;
}

#endif
