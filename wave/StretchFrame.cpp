/*
 * Places one input frame on the growing output: finds its offset, fades over the overlap with the
 * previous window, then copies the remainder. Frames must run in order, since each offset is
 * handed to the next search and enters the next fade's length. The layout and kernel are held by
 * reference and must outlive the step.
 */
#include "wave/StretchFrame.h"

#include <algorithm>

CStretchFrameStep::CStretchFrameStep(const StretchLayout& layout, CStretchKernel& kernel, StretchOffsetBy by,
                                     FrameCallback onFrame)
    : m_layout(layout), m_kernel(kernel), m_by(by), m_onFrame(std::move(onFrame)), m_fades(kernel.Channels()),
      m_offset(layout.halfWidth - 1)
{
    // The search itself needs no sums; a trace shows them all the same.
    if (m_by == StretchOffsetBy::Sums || m_onFrame) m_sums.resize(std::size_t(2 * layout.halfWidth - 1));
}

void CStretchFrameStep::Run(std::int64_t k, const std::int16_t* frame, std::int16_t* reach,
                            std::span<const std::int16_t> shown)
{
    const int H = m_layout.hop;
    const int L = m_layout.halfWidth;
    const std::size_t C = std::size_t(m_kernel.Channels());
    const std::int64_t I = (k + 1) * kStretchFrameStep;
    const std::int64_t O = (k + 1) * H;
    // Taken before m_offset is overwritten. L stands for a previous window at its nominal place,
    // while the first search starts from L − 1.
    const int span = k == 0 ? L : m_offset;

    const std::int16_t* compared = reach + std::size_t(L - 1) * C;  // output frame O − 1
    if (!m_sums.empty()) m_kernel.Correlate(frame, compared, m_sums.data());
    const int b = m_by == StretchOffsetBy::Sums ? StretchPickOffset(m_sums, m_offset)
                                                : m_kernel.Search(frame, compared, m_offset);
    m_offset = b;

    // One less than the overlap: the previous window ends 2048 − H + span − b frames after this
    // one starts. With H = 256 and b equal to span, D is 1791.
    const int D = kStretchWindow - H + span - 1 - b;
    const std::span<const float> weights = m_fades.Weights(D);
    std::int16_t* window = reach + std::size_t(b) * C;
    m_kernel.CrossFade(window, frame, weights);
    const std::size_t W = std::size_t(kStretchWindow) * C;
    std::copy(frame + weights.size(), frame + W, window + weights.size());

    if (m_onFrame) {
        StretchFrameTrace trace;
        trace.frame = k;
        trace.inputStart = I;
        trace.nominal = O;
        trace.span = span;
        trace.offset = b;
        trace.windowStart = O - L + b;
        trace.fadeDivisor = D;
        trace.fadeLength = int(weights.size() / C);
        trace.sums = m_sums;
        trace.output = shown.empty() ? std::span<const std::int16_t>(window, W) : shown;
        m_onFrame(trace);
    }
}
