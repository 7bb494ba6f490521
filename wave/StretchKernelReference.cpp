// The correlation exactly as the speed change states it: the buffers R and S of 3L frames, S
// cleared for every shift, and all (3L − 1) × C products added, zeros included. Slow on purpose:
// the other kernels are tested and measured against it.

#include "wave/StretchKernel.h"

#include <algorithm>
#include <vector>

namespace {

class CStretchKernelReference final : public CStretchKernel {
public:
    CStretchKernelReference(int halfWidth, int channels)
        : CStretchKernel(halfWidth, channels), m_reference(std::size_t(3 * halfWidth * channels), 0),
          m_segment(std::size_t(3 * halfWidth * channels), 0)
    {
    }

    StretchKernelKind Kind() const override { return StretchKernelKind::Reference; }

    void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) override
    {
        const int L = HalfWidth();
        const int C = Channels();
        const int n = L * C;
        // R's entries outside frames L − 1 … 2L − 2 were cleared once and are never written.
        std::copy(frame, frame + n, m_reference.begin() + (L - 1) * C);
        for (int s = 0; s <= 2 * L - 2; ++s) {
            std::fill(m_segment.begin(), m_segment.end(), std::int16_t(0));
            std::copy(output, output + n, m_segment.begin() + s * C);
            float c = 0.0f;
            for (int i = 0; i < (3 * L - 1) * C; ++i) {
                const std::int32_t product =
                    std::int32_t(m_reference[std::size_t(i)]) * std::int32_t(m_segment[std::size_t(i)]);
                c = float(double(c) + double(product));
            }
            sums[s] = c;
        }
    }

private:
    std::vector<std::int16_t> m_reference;  // R
    std::vector<std::int16_t> m_segment;    // S
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelReference(int halfWidth, int channels)
{
    return std::make_unique<CStretchKernelReference>(halfWidth, channels);
}
