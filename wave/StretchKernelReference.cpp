// The correlation exactly as the speed change states it: the buffers R and S of 3L samples, S
// cleared for every shift, and all 3L − 1 products added, zeros included. Slow on purpose: the
// other kernels are tested and measured against it.

#include "wave/StretchKernel.h"

#include <algorithm>
#include <vector>

namespace {

class CStretchKernelReference final : public CStretchKernel {
public:
    explicit CStretchKernelReference(int halfWidth)
        : m_halfWidth(halfWidth), m_reference(std::size_t(3 * halfWidth), 0), m_segment(std::size_t(3 * halfWidth), 0)
    {
    }

    StretchKernelKind Kind() const override { return StretchKernelKind::Reference; }

    void Correlate(const std::int16_t* frame, const std::int16_t* output, float* sums) override
    {
        const int L = m_halfWidth;
        // R's entries outside L − 1 … 2L − 2 were cleared once and are never written.
        std::copy(frame, frame + L, m_reference.begin() + (L - 1));
        for (int s = 0; s <= 2 * L - 2; ++s) {
            std::fill(m_segment.begin(), m_segment.end(), std::int16_t(0));
            std::copy(output, output + L, m_segment.begin() + s);
            float c = 0.0f;
            for (int i = 0; i <= 3 * L - 2; ++i) {
                const std::int32_t product = std::int32_t(m_reference[i]) * std::int32_t(m_segment[i]);
                c = float(double(c) + double(product));
            }
            sums[s] = c;
        }
    }

private:
    int m_halfWidth;
    std::vector<std::int16_t> m_reference;  // R
    std::vector<std::int16_t> m_segment;    // S
};

}  // namespace

std::unique_ptr<CStretchKernel> MakeStretchKernelReference(int halfWidth)
{
    return std::make_unique<CStretchKernelReference>(halfWidth);
}
