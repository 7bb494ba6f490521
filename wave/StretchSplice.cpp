#include "wave/StretchSplice.h"

#include "wave/SpliceEngine.h"
#include "wave/StretchInput.h"
#include "wave/StretchLayout.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Frames read from the source, and taken from the engine, at a time.
constexpr std::int64_t kPieceFrames = 4096;

// The engine fed from the input window and drained into the sink, up to `count` frames.
class CSpliceFeed {
public:
    CSpliceFeed(const StretchOptions& options, float factor, CStretchSource& source, StretchInputEnd end,
                std::int64_t frames, CStretchSink& sink, std::int64_t count)
        : m_engine(options.channels, options.rateHz, options.kernel), m_channels(std::size_t(options.channels)),
          m_end(end), m_frames(frames), m_input(source, options.channels, end, frames, kPieceFrames), m_sink(sink),
          m_count(count), m_factor(factor), m_out(std::size_t(kPieceFrames) * m_channels)
    {
        m_engine.SetFactor(double(factor));
    }

    // For a run from a point of the sound: the output from frame `outputFrame` of the re-timed
    // sound on, the input read from where the engine needs it.
    void StartFrom(std::int64_t outputFrame) { m_at = m_engine.StartFrom(outputFrame); }

    // Puts the next piece of the input; false once all of it is in.
    bool Feed()
    {
        std::int64_t n = kPieceFrames;
        if (m_end == StretchInputEnd::AtLength) n = std::min(n, m_frames - m_at);
        if (n <= 0) return false;
        const std::int16_t* frames = m_input.Frames(m_at, m_at + n);
        // Past the end of a source read to its end, the input is over; of one of a known length,
        // the window reads as silence up to the length.
        if (m_end == StretchInputEnd::AtSourceEnd && m_input.Ended()) {
            n = std::clamp<std::int64_t>(m_input.FramesRead() - m_at, 0, n);
            if (n == 0) return false;
        }
        m_engine.Put(std::span<const std::int16_t>(frames, std::size_t(n) * m_channels));
        m_at += n;
        Drain();
        return true;
    }

    // Whole frames the source gave.
    std::int64_t FramesRead() const { return m_input.FramesRead(); }
    std::int64_t Written() const { return m_written; }

    // Ends the input and writes the rest of `count` frames.
    void Finish(std::int64_t count)
    {
        m_count = count;
        m_engine.Finish();
        Drain();
        // The engine owes N × factor from the start; a layout from a later point counts the
        // same frames but for the rounding of its parts: silence makes up a frame it lacks.
        std::fill(m_out.begin(), m_out.end(), std::int16_t(0));
        while (m_written < m_count) {
            const std::int64_t n = std::min(m_count - m_written, kPieceFrames);
            m_sink.Write(m_out.data(), std::size_t(n) * m_channels);
            m_written += n;
        }
    }

private:
    // Writes what the engine has ready, up to the count. While the count is not known (a source
    // read to its end), up to what the frames read so far make at the run's factor: no more than
    // the count will be, also where the engine holds a factor below its least to that least.
    void Drain()
    {
        const std::int64_t count =
            m_count != INT64_MAX ? m_count : std::int64_t(double(m_input.FramesRead()) * double(m_factor));
        while (m_written < count && m_engine.ReadyFrames() > 0) {
            const std::size_t room = std::size_t(std::min(count - m_written, kPieceFrames));
            const std::size_t n = m_engine.Take(std::span<std::int16_t>(m_out).first(room * m_channels));
            m_sink.Write(m_out.data(), n);
            m_written += std::int64_t(n / m_channels);
        }
    }

    CSpliceEngine m_engine;
    std::size_t m_channels;
    StretchInputEnd m_end;
    std::int64_t m_frames;  // N, of an input that ends at its length
    CStretchInputWindow m_input;
    CStretchSink& m_sink;
    std::int64_t m_count;
    float m_factor;
    std::int64_t m_at = 0;  // the next input frame to put
    std::int64_t m_written = 0;
    std::vector<std::int16_t> m_out;
};

}  // namespace

StretchStatus StretchSplice(const StretchLayout& layout, float factor, CStretchSource& source, CStretchSink& sink,
                            const StretchOptions& options)
{
    if (!StretchKernelAvailable(options.kernel)) return StretchStatus::NoKernel;
    CSpliceFeed feed(options, factor, source, StretchInputEnd::AtLength, layout.inputSamples, sink, layout.count);
    feed.StartFrom(layout.skip);
    while (feed.Feed()) {
        if (options.onProgress &&
            !options.onProgress(layout.count > 0 ? double(feed.Written()) / double(layout.count) : 1.0))
            return StretchStatus::Cancelled;
    }
    feed.Finish(layout.count);
    return StretchStatus::Done;
}

StretchStatus StretchSpliceToEnd(float factor, CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                 const StretchOptions& options, StretchLayout& layout)
{
    const StretchStatus steps = PlanStretch(kStretchMaxInputSamples, factor, 0.0f, 1, layout);
    if (steps != StretchStatus::Done) return steps;
    if (!StretchKernelAvailable(options.kernel)) return StretchStatus::NoKernel;
    CSpliceFeed feed(options, factor, source, StretchInputEnd::AtSourceEnd, 0, sink, INT64_MAX);
    const double expected = double(std::max<std::int64_t>(expectedFrames, 1)) * double(factor);
    while (feed.Feed()) {
        if (feed.FramesRead() > kStretchMaxInputSamples) return StretchStatus::TooLong;
        if (options.onProgress && !options.onProgress(std::min(0.99, double(feed.Written()) / expected)))
            return StretchStatus::Cancelled;
    }
    const StretchStatus status = PlanStretch(feed.FramesRead(), factor, 0.0f, 1, layout);
    if (status == StretchStatus::EmptyInput) return StretchStatus::NothingLeft;
    if (status != StretchStatus::Done) return status;
    feed.Finish(layout.count);
    return StretchStatus::Done;
}
