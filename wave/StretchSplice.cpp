#include "wave/StretchSplice.h"

#include "wave/SpliceEngine.h"
#include "wave/StretchLayout.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Frames read from the source, and taken from the engine, at a time.
constexpr std::size_t kPieceFrames = 4096;

// Feeds `engine` from `source` and writes what it gives to `sink`, up to `count` frames.
class CSpliceFeed {
public:
    CSpliceFeed(CSpliceEngine& engine, int channels, CStretchSource& source, CStretchSink& sink, std::int64_t count)
        : m_engine(engine), m_channels(std::size_t(channels)), m_source(source), m_sink(sink), m_count(count),
          m_in(kPieceFrames * m_channels), m_out(kPieceFrames * m_channels)
    {
    }

    // Reads and puts up to one piece, at most `left` samples; 0 at the source's end.
    std::size_t Feed(std::int64_t left)
    {
        const std::size_t n =
            m_source.Read(m_in.data(), std::size_t(std::min<std::int64_t>(left, std::int64_t(m_in.size()))));
        m_engine.Put(std::span<const std::int16_t>(m_in).first(n));
        Drain();
        return n;
    }

    // Puts `frames` frames of silence.
    void Silence(std::int64_t frames)
    {
        std::fill(m_in.begin(), m_in.end(), std::int16_t(0));
        while (frames > 0) {
            const std::int64_t n = std::min<std::int64_t>(frames, kPieceFrames);
            m_engine.Put(std::span<const std::int16_t>(m_in).first(std::size_t(n) * m_channels));
            Drain();
            frames -= n;
        }
    }

    // Writes what the engine has ready, up to the count.
    void Drain()
    {
        while (m_written < m_count && m_engine.ReadyFrames() > 0) {
            const std::size_t room = std::size_t(std::min<std::int64_t>(m_count - m_written, kPieceFrames));
            const std::size_t n = m_engine.Take(std::span<std::int16_t>(m_out).first(room * m_channels));
            m_sink.Write(m_out.data(), n);
            m_written += std::int64_t(n / m_channels);
        }
    }

    // Ends the input and writes the rest of the count (silence where the engine gave less).
    void Finish(std::int64_t count)
    {
        m_count = count;
        m_engine.Finish();
        Drain();
        std::fill(m_out.begin(), m_out.end(), std::int16_t(0));
        while (m_written < m_count) {
            const std::int64_t n = std::min<std::int64_t>(m_count - m_written, kPieceFrames);
            m_sink.Write(m_out.data(), std::size_t(n) * m_channels);
            m_written += n;
        }
    }

    std::int64_t Written() const { return m_written; }

private:
    CSpliceEngine& m_engine;
    std::size_t m_channels;
    CStretchSource& m_source;
    CStretchSink& m_sink;
    std::int64_t m_count;
    std::int64_t m_written = 0;
    std::vector<std::int16_t> m_in;
    std::vector<std::int16_t> m_out;
};

}  // namespace

StretchStatus StretchSplice(const StretchLayout& layout, float factor, int channels, int rateHz,
                            StretchKernelKind kernel, CStretchSource& source, CStretchSink& sink,
                            const std::function<bool(double done)>& onProgress)
{
    if (!StretchKernelAvailable(kernel)) return StretchStatus::NoKernel;
    CSpliceEngine engine(channels, rateHz, kernel);
    engine.SetFactor(double(factor));
    const std::int64_t C = channels;
    const std::int64_t from = std::min(engine.StartFrom(layout.skip), layout.inputSamples);
    // The frames before the run's input are passed over; a source that ends early reads as silence.
    std::int64_t left = (layout.inputSamples - from) * C;
    std::int64_t missing = 0;
    if (from > 0) {
        const std::int64_t passed = source.Skip(from * C);
        if (passed < from * C) {
            missing = left;
            left = 0;
        }
    }
    CSpliceFeed feed(engine, channels, source, sink, layout.count);
    while (left > 0) {
        const std::size_t n = feed.Feed(left);
        if (n == 0) break;
        left -= std::int64_t(n);
        if (onProgress && !onProgress(layout.count > 0 ? double(feed.Written()) / double(layout.count) : 1.0))
            return StretchStatus::Cancelled;
    }
    missing += left;
    if (missing > 0) feed.Silence((missing + C - 1) / C);
    feed.Finish(layout.count);
    return StretchStatus::Done;
}

StretchStatus StretchSpliceToEnd(float factor, int channels, int rateHz, StretchKernelKind kernel,
                                 CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                 const std::function<bool(double done)>& onProgress, StretchLayout& layout)
{
    const StretchStatus planned = PlanStretch(kStretchMaxInputSamples, factor, 0.0f, 1, layout);
    if (planned != StretchStatus::Done) return planned;
    if (!StretchKernelAvailable(kernel)) return StretchStatus::NoKernel;
    CSpliceEngine engine(channels, rateHz, kernel);
    engine.SetFactor(double(factor));
    const std::int64_t C = channels;
    const std::int64_t longest = (kStretchMaxInputSamples + 1) * C;
    CSpliceFeed feed(engine, channels, source, sink, INT64_MAX);
    const double expected = double(std::max<std::int64_t>(expectedFrames, 1)) * double(factor);
    std::int64_t given = 0;
    for (;;) {
        const std::size_t n = feed.Feed(longest - given);
        if (n == 0) break;
        given += std::int64_t(n);
        if (given / C > kStretchMaxInputSamples) return StretchStatus::TooLong;
        if (onProgress && !onProgress(std::min(0.99, double(feed.Written()) / expected)))
            return StretchStatus::Cancelled;
    }
    const StretchStatus status = PlanStretch(given / C, factor, 0.0f, 1, layout);
    if (status == StretchStatus::EmptyInput) return StretchStatus::NothingLeft;
    if (status != StretchStatus::Done) return status;
    feed.Finish(layout.count);
    return StretchStatus::Done;
}
