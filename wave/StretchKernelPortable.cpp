// The correlation sums of kPortableLanes shifts side by side in plain C++: the independent
// chains let the processor overlap their additions, and the compiler may put the lanes into
// vector registers. Each lane keeps its own ascending order and its rounding after every addition.

#include "wave/StretchKernel.h"
#include "wave/StretchKernelLanes.h"

#include <algorithm>
#include <array>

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

    // kPortableLanes lags side by side, each an exact 64-bit sum of 32-bit products.
    void Match(const std::int16_t* window, const std::int16_t* pattern, int n, int lags, std::int64_t* sums) override
    {
        for (int o0 = 0; o0 < lags; o0 += kPortableLanes) {
            const int m = std::min(kPortableLanes, lags - o0);
            if (m < kPortableLanes) {
                CStretchKernel::Match(window + o0, pattern, n, m, sums + o0);
                break;
            }
            std::array<std::int64_t, kPortableLanes> acc{};
            for (int i = 0; i < n; ++i) {
                const std::int32_t p = pattern[i];
                const std::int16_t* w = window + o0 + i;
                for (int l = 0; l < kPortableLanes; ++l)
                    acc[std::size_t(l)] += std::int32_t(w[l]) * p;
            }
            std::copy(acc.begin(), acc.end(), sums + o0);
        }
    }

private:
    CStretchLanes m_lanes;
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelPortable(int halfWidth, int channels)
{
    return std::make_unique<CStretchKernelPortable>(halfWidth, channels);
}
