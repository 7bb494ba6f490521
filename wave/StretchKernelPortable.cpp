// The correlation sums of kPortableLanes shifts side by side in plain C++: the independent
// chains let the processor overlap their additions, and the compiler may put the lanes into
// vector registers. Each lane keeps its own ascending order and its rounding after every addition.

#include "wave/StretchKernel.h"
#include "wave/StretchKernelLanes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Shifts summed at once. More lanes hide more of each chain's latency; each block also adds up
// to kPortableLanes − 1 zero products per lane at its edges.
constexpr int kPortableLanes = 16;

class CStretchKernelPortable final : public CStretchKernel {
public:
    CStretchKernelPortable(int halfWidth, int channels)
        : CStretchKernel(halfWidth, channels), m_lanes(halfWidth, channels, kPortableLanes)
    {
    }

    StretchKernelKind Kind() const override { return StretchKernelKind::Portable; }

    void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) override
    {
        m_lanes.Load(frame, output);
        const int shifts = m_lanes.Shifts();
        for (int s0 = 0; s0 < shifts; s0 += kPortableLanes) {
            std::array<float, kPortableLanes> acc{};
            const int last = m_lanes.Last(s0);
            for (int j = m_lanes.First(s0); j <= last; ++j) {
                const double r = m_lanes.Frame(j);
                const double* q = m_lanes.Segment(s0, j);
                for (int l = 0; l < kPortableLanes; ++l)
                    acc[std::size_t(l)] = float(double(acc[std::size_t(l)]) + r * q[l]);
            }
            const int n = std::min(kPortableLanes, shifts - s0);
            std::copy(acc.begin(), acc.begin() + n, sums + s0);
        }
    }

    // Each lag's sum as a dot product of 16-bit samples in 32 bits, which compilers turn into
    // multiply-adds of 16-bit pairs (SSE2's pmaddwd, NEON's smlal). The pattern is split into its
    // high byte h (−128 … 127) and low byte l (0 … 255), p = 256 h + l, so that 256 products with
    // either add up in 32 bits exactly (at most 256 × 32768 × 255 < 2^31); the two sums are joined
    // in 64 bits every 256 samples.
    void Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags, std::int64_t* sums) override
    {
        constexpr int kRound = 256;
        m_high.resize(std::size_t(n));
        m_low.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            m_high[std::size_t(i)] = std::int16_t(pattern[i] >> 8);
            m_low[std::size_t(i)] = std::int16_t(pattern[i] & 0xFF);
        }
        const std::int16_t* high = m_high.data();
        const std::int16_t* low = m_low.data();
        for (int o = 0; o < lags; ++o) {
            const std::int16_t* w = window + o;
            std::int64_t sum = 0;
            for (int from = 0; from < n; from += kRound) {
                const int to = std::min(n, from + kRound);
                std::int32_t h = 0, l = 0;
                for (int i = from; i < to; ++i) {
                    h += std::int32_t(w[i]) * std::int32_t(high[i]);
                    l += std::int32_t(w[i]) * std::int32_t(low[i]);
                }
                sum += 256 * std::int64_t(h) + std::int64_t(l);
            }
            sums[o] = sum;
        }
    }

private:
    CStretchLanes m_lanes;
    std::vector<std::int16_t> m_high;  // Match's pattern, high bytes
    std::vector<std::int16_t> m_low;   // and low bytes
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelPortable(int halfWidth, int channels)
{
    return std::make_unique<CStretchKernelPortable>(halfWidth, channels);
}
