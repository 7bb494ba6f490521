/*
 * Serves a forward-moving window of frames from a source read only onward. A request drops frames
 * before its start or skips the source up to it, makes room, reads, and pads with zeros past the
 * end. Starts must not go backwards, a request must fit the capacity, and the returned pointer
 * holds until the next call.
 */
#include "wave/StretchInput.h"

#include <algorithm>
#include <cstring>

std::int64_t CStretchSource::Skip(std::int64_t count)
{
    std::vector<std::int16_t> scratch(std::size_t(std::min<std::int64_t>(count, 65536)));
    std::int64_t passed = 0;
    while (passed < count) {
        const std::size_t n =
            Read(scratch.data(), std::size_t(std::min<std::int64_t>(count - passed, std::int64_t(scratch.size()))));
        // The source ended early, so the result is below count.
        if (n == 0) break;
        passed += std::int64_t(n);
    }
    return passed;
}

CStretchInputWindow::CStretchInputWindow(CStretchSource& source, int channels, StretchInputEnd end, std::int64_t frames,
                                         std::int64_t capacityFrames)
    : m_source(source), m_channels(channels),
      m_limit((end == StretchInputEnd::AtLength ? frames : kStretchMaxInputSamples + kStretchWindow) * channels),
      m_data(std::size_t(capacityFrames) * std::size_t(channels))
{
}

const std::int16_t* CStretchInputWindow::Frames(std::int64_t from, std::int64_t to)
{
    const std::int64_t C = m_channels;
    if (from > m_first + std::int64_t(m_samples) / C) {
        // Past everything held: pass over the source up to the frame.
        const std::int64_t gap = from * C - (m_first * C + std::int64_t(m_samples));
        // The gap leaves out a part-frame already held: in stereo with m_first 0, 5 samples held
        // and from 4, it is 8 − 5 = 3. Nothing is skipped beyond m_limit; frames there come out as
        // zeros.
        const std::int64_t wanted = std::min(gap, m_limit - m_read);
        const std::int64_t passed = wanted > 0 && !m_ended ? m_source.Skip(wanted) : 0;
        m_read += passed;
        if (passed < wanted) m_ended = true;
        m_first = from;
        m_lo = 0;
        m_samples = 0;
    } else if (from > m_first) {
        const std::size_t drop = std::size_t((from - m_first) * C);
        m_lo += drop;
        m_samples -= drop;
        m_first = from;
    }
    const std::size_t need = std::size_t((to - m_first) * C);
    if (m_lo + need > m_data.size()) {
        std::memmove(m_data.data(), m_data.data() + m_lo, m_samples * sizeof(std::int16_t));
        m_lo = 0;
    }
    while (m_samples < need) {
        std::int16_t* end = m_data.data() + m_lo + m_samples;
        if (!m_ended && m_read < m_limit) {
            // All the free space is offered, not just what need lacks, so later calls may find
            // their frames held. It is above zero here, so a read of 0 means the end.
            const std::size_t space = m_data.size() - m_lo - m_samples;
            const std::size_t n =
                m_source.Read(end, std::size_t(std::min<std::int64_t>(std::int64_t(space), m_limit - m_read)));
            m_read += std::int64_t(n);
            m_samples += n;
            if (n == 0) End();
        } else {
            std::fill(end, end + (need - m_samples), std::int16_t(0));
            m_samples = need;
        }
    }
    return m_data.data() + m_lo;
}

// The source gave no more: a piece of a frame at its end is left out (read as zeros), as when N
// is known. The piece is held: what was read ends at m_read, and frames are let go whole.
void CStretchInputWindow::End()
{
    m_ended = true;
    // In stereo, m_read = 2047 leaves a piece of 1, the lone sample of frame 1023, which becomes
    // 0.
    const std::size_t piece = std::size_t(m_read % m_channels);
    std::int16_t* end = m_data.data() + m_lo + m_samples;
    std::fill(end - piece, end, std::int16_t(0));
}
