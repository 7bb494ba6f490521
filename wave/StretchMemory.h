#pragma once
// The speed change's source and sink for sound held in memory: the whole-buffer form runs the
// splicing stream through them, and the tests and the benchmark feed the stream the same way.

#include "wave/StretchTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// Reads `samples` from the start, at most `piece` of them a call (the last piece shorter): a
// small piece shows that the stream's output does not depend on how its source hands it out.
class CStretchSpanSource final : public CStretchSource {
public:
    explicit CStretchSpanSource(std::span<const std::int16_t> samples,
                                std::size_t piece = std::numeric_limits<std::size_t>::max())
        : m_samples(samples), m_piece(piece)
    {
    }
    std::size_t Read(std::int16_t* to, std::size_t count) override
    {
        const std::size_t n = std::min({count, m_piece, m_samples.size() - m_at});
        std::copy_n(m_samples.begin() + std::ptrdiff_t(m_at), n, to);
        m_at += n;
        return n;
    }

private:
    std::span<const std::int16_t> m_samples;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

// Appends what is written to `samples`.
class CStretchVectorSink final : public CStretchSink {
public:
    void Write(const std::int16_t* from, std::size_t count) override
    {
        samples.insert(samples.end(), from, from + count);
    }
    std::vector<std::int16_t> samples;
};
