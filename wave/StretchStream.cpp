#include "wave/StretchStream.h"

#include "wave/StretchFrame.h"
#include "wave/StretchLayout.h"
#include "wave/StretchSplice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

std::int64_t CStretchSource::Skip(std::int64_t count)
{
    std::vector<std::int16_t> scratch(std::size_t(std::min<std::int64_t>(count, 65536)));
    std::int64_t passed = 0;
    while (passed < count) {
        const std::size_t n =
            Read(scratch.data(), std::size_t(std::min<std::int64_t>(count - passed, std::int64_t(scratch.size()))));
        if (n == 0) break;
        passed += std::int64_t(n);
    }
    return passed;
}

namespace {

// The input frames [m_first, m_first + frames) at m_data[m_lo …]: read from the source as they
// are asked for, zeros past its end. Frames are asked for in ascending order.
class CInputWindow {
public:
    CInputWindow(CStretchSource& source, int channels, std::int64_t limitSamples, std::int64_t capacityFrames)
        : m_source(source), m_channels(channels), m_limit(limitSamples),
          m_data(std::size_t(capacityFrames) * std::size_t(channels))
    {
    }

    // Frames [from, to) (to − from at most the capacity less a block); frames before `from` are let go.
    const std::int16_t* Frames(std::int64_t from, std::int64_t to)
    {
        const std::int64_t C = m_channels;
        if (from > m_first + std::int64_t(m_samples) / C) {
            // Past everything held: pass over the source up to the frame.
            const std::int64_t gap = from * C - (m_first * C + std::int64_t(m_samples));
            const std::int64_t wanted = std::min(gap, m_limit - m_read);
            const std::int64_t passed = wanted > 0 ? m_source.Skip(wanted) : 0;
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

    // The source gave no more, and what it gave: known once a frame asked past its end.
    bool Ended() const { return m_ended; }
    std::int64_t SamplesRead() const { return m_read; }

private:
    // The source gave no more: a piece of a frame at its end is left out (read as zeros), as when
    // N is known. The piece is held: what was read ends at m_read, and frames are let go whole.
    void End()
    {
        m_ended = true;
        const std::size_t piece = std::size_t(m_read % m_channels);
        std::int16_t* end = m_data.data() + m_lo + m_samples;
        std::fill(end - piece, end, std::int16_t(0));
    }

    CStretchSource& m_source;
    int m_channels;
    std::int64_t m_limit;     // samples the source is read for: the frames' samples
    std::int64_t m_read = 0;  // samples read or passed over
    bool m_ended = false;     // the source gave no more
    std::vector<std::int16_t> m_data;
    std::int64_t m_first = 0;  // frame at m_data[m_lo]
    std::size_t m_lo = 0;
    std::size_t m_samples = 0;  // samples held from m_lo on (a piece of a frame at the end)
};

// The output frames [m_first, m_first + m_frames) at m_data[m_lo …]; every other frame holds its
// value from before the first frame ran: the input's first 2048 frames, then zeros. Frames are
// written out in order, those from `emitFrom` to `emitEnd`, as they become final.
class COutputWindow {
public:
    COutputWindow(CStretchSink& sink, int channels, std::vector<std::int16_t> head, std::int64_t emitFrom,
                  std::int64_t emitEnd, std::int64_t first, std::int64_t capacityFrames)
        : m_sink(sink), m_channels(channels), m_head(std::move(head)), m_emit(emitFrom), m_emitEnd(emitEnd),
          m_first(first), m_data(std::size_t(capacityFrames) * std::size_t(channels))
    {
    }

    // Frames [from, to), from at least the first frame held.
    std::int16_t* Frames(std::int64_t from, std::int64_t to)
    {
        const std::size_t C = std::size_t(m_channels);
        const std::int64_t end = m_first + m_frames;
        if (end < to) {
            if ((m_lo + std::size_t(to - m_first)) * C > m_data.size()) {
                std::memmove(m_data.data(), m_data.data() + m_lo * C, std::size_t(m_frames) * C * sizeof(std::int16_t));
                m_lo = 0;
            }
            Before(end, to - end, m_data.data() + (m_lo + std::size_t(m_frames)) * C);
            m_frames = to - m_first;
        }
        return m_data.data() + (m_lo + std::size_t(from - m_first)) * C;
    }

    // The frame before which writing out stops, once it is known.
    void SetEmitEnd(std::int64_t end) { m_emitEnd = end; }

    // Writes out the frames before `upTo` not written yet (within emitFrom … emitEnd), and lets
    // the frames before it go: no later frame changes them.
    void Flush(std::int64_t upTo)
    {
        const std::size_t C = std::size_t(m_channels);
        const std::int64_t stop = std::min(upTo, m_emitEnd);
        const std::int64_t end = m_first + m_frames;
        while (m_emit < stop) {
            if (m_emit >= m_first && m_emit < end) {
                const std::int64_t n = std::min(stop, end) - m_emit;
                m_sink.Write(m_data.data() + (m_lo + std::size_t(m_emit - m_first)) * C, std::size_t(n) * C);
                m_emit += n;
            } else {
                // Never written by a frame: before the held frames, or after them.
                const std::int64_t limit = m_emit < m_first ? std::min(stop, m_first) : stop;
                const std::int64_t n = std::min<std::int64_t>(limit - m_emit, kStretchStreamBlockFrames);
                m_scratch.resize(std::size_t(n) * C);
                Before(m_emit, n, m_scratch.data());
                m_sink.Write(m_scratch.data(), m_scratch.size());
                m_emit += n;
            }
        }
        if (upTo >= end) {
            m_first = std::max(upTo, m_first);
            m_lo = 0;
            m_frames = 0;
        } else if (upTo > m_first) {
            m_lo += std::size_t(upTo - m_first);
            m_frames -= upTo - m_first;
            m_first = upTo;
        }
    }

private:
    // The `count` frames from `frame` on as they were before any frame ran.
    void Before(std::int64_t frame, std::int64_t count, std::int16_t* to) const
    {
        const std::int64_t C = m_channels;
        const std::int64_t headFrames = std::int64_t(m_head.size()) / C;
        const std::int64_t fromHead = std::clamp<std::int64_t>(headFrames - frame, 0, count);
        if (fromHead > 0) std::copy_n(m_head.begin() + frame * C, fromHead * C, to);
        std::fill(to + fromHead * C, to + count * C, std::int16_t(0));
    }

    CStretchSink& m_sink;
    int m_channels;
    std::vector<std::int16_t> m_head;  // the input's first 2048 frames, zero-padded
    std::int64_t m_emit;               // next frame to write out
    std::int64_t m_emitEnd;
    std::int64_t m_first;  // frame at m_data[m_lo × C]
    std::vector<std::int16_t> m_data;
    std::size_t m_lo = 0;
    std::int64_t m_frames = 0;
    std::vector<std::int16_t> m_scratch;
};

// A run of the default form: the frames' input read from the source, their output written to
// the sink (primed with the input's first window, as the output was before the first frame
// ran), and the frame step between them. Frame k reads the input frames from I = (k + 1) × 256
// and writes the output frames from O − L on, O = (k + 1) × H.
struct CStreamRun {
    CStreamRun(const StretchLayout& layout, CStretchKernel& kernel, const StretchStreamOptions& options,
               CStretchSource& source, std::int64_t limitSamples, CStretchSink& sink, std::int64_t emitFrom,
               std::int64_t emitEnd, std::int64_t outputFirst)
        : hop(layout.hop), halfWidth(layout.halfWidth),
          input(source, options.channels, limitSamples, kStretchWindow + kStretchFrameStep + kStretchStreamBlockFrames),
          output(sink, options.channels, Head(input, options.channels), emitFrom, emitEnd, outputFirst,
                 kStretchWindow + 2 * hop + 2 * halfWidth + kStretchStreamBlockFrames),
          step(layout, kernel, options.alignment, StretchOffsetBy::Search, options.onFrame)
    {
    }

    // Frame k's input window.
    const std::int16_t* Input(std::int64_t k)
    {
        const std::int64_t I = (k + 1) * kStretchFrameStep;
        return input.Frames(I, I + kStretchWindow);
    }

    // Runs frame k on its input window, once the output before the frame's reach is written out.
    void Run(std::int64_t k, const std::int16_t* frame)
    {
        const std::int64_t O = (k + 1) * hop;
        output.Flush(O - halfWidth);
        step.Run(k, frame, output.Frames(O - halfWidth, O + halfWidth - 2 + kStretchWindow));
    }

    // The input's first window, which the output holds before the first frame runs.
    static std::vector<std::int16_t> Head(CInputWindow& input, int channels)
    {
        const std::int16_t* first = input.Frames(0, kStretchWindow);
        return std::vector<std::int16_t>(first, first + std::size_t(kStretchWindow) * std::size_t(channels));
    }

    // H and L as first planned: the steps of the factor, which planning for the input's end keeps.
    const int hop;
    const int halfWidth;
    CInputWindow input;
    COutputWindow output;
    CStretchFrameStep step;
};

// A run's result to fill in: BadChannels unless there are 1 … kStretchMaxChannels channels.
StretchStreamResult StartResult(int channels)
{
    StretchStreamResult result;
    if (channels < 1 || channels > kStretchMaxChannels) result.status = StretchStatus::BadChannels;
    return result;
}

}  // namespace

StretchStreamResult StretchStream(std::int64_t inputSamples, float factor, float stretchStart, int lengthSec,
                                  CStretchSource& source, CStretchSink& sink, const StretchStreamOptions& options)
{
    StretchStreamResult result = StartResult(options.channels);
    if (result.status != StretchStatus::Done) return result;
    StretchLayout& layout = result.layout;
    const int C = options.channels;
    result.status = PlanStretch(std::max<std::int64_t>(inputSamples, 0) / C, factor, stretchStart, lengthSec, layout);
    if (result.status != StretchStatus::Done) return result;

    try {
        if (options.alignment == StretchAlignment::Matched) {
            result.status =
                StretchSplice(layout, factor, C, options.rateHz, options.kernel, source, sink, options.onProgress);
            return result;
        }
        const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(options.kernel, layout.halfWidth, C);
        if (!kernel) {
            result.status = StretchStatus::NoKernel;
            return result;
        }
        const std::int64_t O0 = (layout.firstFrame + 1) * layout.hop;
        CStreamRun run(layout, *kernel, options, source, layout.inputSamples * C, sink, layout.skip,
                       layout.skip + layout.count,
                       std::max<std::int64_t>(0, std::min(layout.skip, O0 - layout.halfWidth)));
        const std::int64_t total = layout.frames - layout.firstFrame;
        // Compared in single precision, as the player always did; exact below 2^24 frames.
        for (std::int64_t k = layout.firstFrame; float(k) < float(layout.frames); ++k) {
            run.Run(k, run.Input(k));
            const std::int64_t done = k - layout.firstFrame + 1;
            if (options.onProgress && done % 64 == 0 && !options.onProgress(double(done) / double(total))) {
                result.status = StretchStatus::Cancelled;
                return result;
            }
        }
        run.output.Flush(layout.skip + layout.count);
    } catch (const std::bad_alloc&) {
        result.status = StretchStatus::OutOfMemory;
        return result;
    }
    return result;
}

StretchStreamResult StretchStreamToEnd(float factor, CStretchSource& source, CStretchSink& sink,
                                       std::int64_t expectedFrames, const StretchStreamOptions& options)
{
    StretchStreamResult result = StartResult(options.channels);
    if (result.status != StretchStatus::Done) return result;
    StretchLayout& layout = result.layout;
    const int C = options.channels;
    // The steps of the factor, planned for the longest input; the counts follow once the
    // source has ended.
    result.status = PlanStretch(kStretchMaxInputSamples, factor, 0.0f, 1, layout);
    if (result.status != StretchStatus::Done) return result;
    try {
        if (options.alignment == StretchAlignment::Matched) {
            result.status = StretchSpliceToEnd(factor, C, options.rateHz, options.kernel, source, sink, expectedFrames,
                                               options.onProgress, layout);
            return result;
        }
        const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(options.kernel, layout.halfWidth, C);
        if (!kernel) {
            result.status = StretchStatus::NoKernel;
            return result;
        }
        CStreamRun run(layout, *kernel, options, source, (kStretchMaxInputSamples + kStretchWindow) * C, sink, 0,
                       INT64_MAX, 0);
        const auto inputFrames = [&] { return run.input.SamplesRead() / C; };
        const auto planEnd = [&] {
            // N is known: the layout of a whole run over N frames from the start.
            const std::int64_t N = inputFrames();
            if (N > kStretchMaxInputSamples) return StretchStatus::TooLong;
            const StretchStatus status = PlanStretch(N, factor, 0.0f, 1, layout);
            run.output.SetEmitEnd(layout.count);
            return status == StretchStatus::EmptyInput ? StretchStatus::NothingLeft : status;
        };
        bool planned = run.input.Ended();
        if (planned && (result.status = planEnd()) != StretchStatus::Done) return result;
        // Frame k runs while k < N / 256 + 1, that is while k × 256 ≤ N. Its input reaches past
        // k × 256, so before it runs N is either known or larger.
        for (std::int64_t k = 0;; ++k) {
            const std::int16_t* frame = run.Input(k);
            if (!planned && run.input.Ended()) {
                planned = true;
                if ((result.status = planEnd()) != StretchStatus::Done) return result;
            }
            if (planned && k * kStretchFrameStep > layout.inputSamples) break;
            if (!planned && inputFrames() > kStretchMaxInputSamples) {
                result.status = StretchStatus::TooLong;
                return result;
            }
            run.Run(k, frame);
            if (options.onProgress && (k + 1) % 64 == 0) {
                const double expected = double(std::max<std::int64_t>(expectedFrames, 1)) / kStretchFrameStep + 1;
                if (!options.onProgress(std::min(0.99, double(k + 1) / expected))) {
                    result.status = StretchStatus::Cancelled;
                    return result;
                }
            }
        }
        run.output.Flush(layout.count);
    } catch (const std::bad_alloc&) {
        result.status = StretchStatus::OutOfMemory;
        return result;
    }
    return result;
}
