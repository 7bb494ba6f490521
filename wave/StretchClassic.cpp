#include "wave/StretchClassic.h"

#include "wave/StretchFrame.h"
#include "wave/StretchInput.h"
#include "wave/StretchLayout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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

// A run of the classic form over a stream: the frames' input read from the source, their output written to
// the sink (primed with the input's first window, as the output was before the first frame
// ran), and the frame step between them. Frame k reads the input frames from I = (k + 1) × 256
// and writes the output frames from O − L on, O = (k + 1) × H.
struct CStreamRun {
    CStreamRun(const StretchLayout& layout, CStretchKernel& kernel, const StretchOptions& options,
               CStretchSource& source, StretchInputEnd end, CStretchSink& sink, std::int64_t emitFrom,
               std::int64_t emitEnd, std::int64_t outputFirst)
        : hop(layout.hop), halfWidth(layout.halfWidth),
          input(source, options.channels, end, layout.inputSamples,
                kStretchWindow + kStretchFrameStep + kStretchStreamBlockFrames),
          output(sink, options.channels, Head(input, options.channels), emitFrom, emitEnd, outputFirst,
                 kStretchWindow + 2 * hop + 2 * halfWidth + kStretchStreamBlockFrames),
          step(layout, kernel, StretchOffsetBy::Search, options.onFrame)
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
    static std::vector<std::int16_t> Head(CStretchInputWindow& input, int channels)
    {
        const std::int16_t* first = input.Frames(0, kStretchWindow);
        return std::vector<std::int16_t>(first, first + std::size_t(kStretchWindow) * std::size_t(channels));
    }

    // H and L as first planned: the steps of the factor, which planning for the input's end keeps.
    const int hop;
    const int halfWidth;
    CStretchInputWindow input;
    COutputWindow output;
    CStretchFrameStep step;
};

}  // namespace

StretchStatus StretchClassicPcm16(std::span<const std::int16_t> input, const StretchLayout& layout,
                                  const StretchOptions& options, std::vector<std::int16_t>& samples)
{
    const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(options.kernel, layout.halfWidth);
    if (!kernel) return StretchStatus::NoKernel;
    // A: the input, then zeros, so that the last frame's 2048 samples are all there.
    std::vector<std::int16_t> A(std::size_t(layout.inputBuffer), 0);
    std::copy(input.begin(), input.begin() + std::ptrdiff_t(layout.inputSamples), A.begin());
    // B: as far as the last frame can write, P + 2047 with P at most F × H + L − 2. Its start
    // is the input's start, so the first frame has output to correlate with.
    std::vector<std::int16_t> B(std::size_t(layout.outputBuffer), 0);
    std::copy(A.begin(), A.begin() + kStretchWindow, B.begin());

    // Frames k0 … F − 1, each moved to its best offset and cross-faded into B.
    CStretchFrameStep step(layout, *kernel, StretchOffsetBy::Sums, options.onFrame);
    // Compared in single precision, as the player always did; exact below 2^24 frames.
    for (std::int64_t k = layout.firstFrame; float(k) < float(layout.frames); ++k) {
        const std::int64_t I = (k + 1) * kStretchFrameStep;
        const std::int64_t O = (k + 1) * layout.hop;
        step.Run(k, &A[std::size_t(I)], &B[std::size_t(O - layout.halfWidth)], B);
    }

    // Samples past what the frames reach were never written: 0, as in a cleared buffer.
    samples.assign(std::size_t(layout.count), 0);
    if (layout.skip < layout.outputBuffer) {
        const std::int64_t n = std::min(layout.count, layout.outputBuffer - layout.skip);
        std::copy_n(B.begin() + layout.skip, n, samples.begin());
    }
    return StretchStatus::Done;
}

StretchStatus StretchClassicStream(const StretchLayout& layout, CStretchSource& source, CStretchSink& sink,
                                   const StretchOptions& options)
{
    const std::unique_ptr<CStretchKernel> kernel =
        MakeStretchKernel(options.kernel, layout.halfWidth, options.channels);
    if (!kernel) return StretchStatus::NoKernel;
    const std::int64_t O0 = (layout.firstFrame + 1) * layout.hop;
    CStreamRun run(layout, *kernel, options, source, StretchInputEnd::AtLength, sink, layout.skip,
                   layout.skip + layout.count, std::max<std::int64_t>(0, std::min(layout.skip, O0 - layout.halfWidth)));
    const std::int64_t total = layout.frames - layout.firstFrame;
    // Compared in single precision, as the player always did; exact below 2^24 frames.
    for (std::int64_t k = layout.firstFrame; float(k) < float(layout.frames); ++k) {
        run.Run(k, run.Input(k));
        const std::int64_t done = k - layout.firstFrame + 1;
        if (options.onProgress && done % 64 == 0 && !options.onProgress(double(done) / double(total)))
            return StretchStatus::Cancelled;
    }
    run.output.Flush(layout.skip + layout.count);
    return StretchStatus::Done;
}

StretchStatus StretchClassicToEnd(float factor, CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                  const StretchOptions& options, StretchLayout& layout)
{
    // The steps of the factor, planned for the longest input; the counts follow once the
    // source has ended.
    const StretchStatus steps = PlanStretch(kStretchMaxInputSamples, factor, 0.0f, 1, layout);
    if (steps != StretchStatus::Done) return steps;
    const std::unique_ptr<CStretchKernel> kernel =
        MakeStretchKernel(options.kernel, layout.halfWidth, options.channels);
    if (!kernel) return StretchStatus::NoKernel;
    CStreamRun run(layout, *kernel, options, source, StretchInputEnd::AtSourceEnd, sink, 0, INT64_MAX, 0);
    const auto planEnd = [&] {
        // N is known: the layout of a whole run over N frames from the start.
        const std::int64_t N = run.input.FramesRead();
        if (N > kStretchMaxInputSamples) return StretchStatus::TooLong;
        const StretchStatus status = PlanStretch(N, factor, 0.0f, 1, layout);
        run.output.SetEmitEnd(layout.count);
        return status == StretchStatus::EmptyInput ? StretchStatus::NothingLeft : status;
    };
    StretchStatus status = StretchStatus::Done;
    bool planned = run.input.Ended();
    if (planned && (status = planEnd()) != StretchStatus::Done) return status;
    // Frame k runs while k < N / 256 + 1, that is while k × 256 ≤ N. Its input reaches past
    // k × 256, so before it runs N is either known or larger.
    for (std::int64_t k = 0;; ++k) {
        const std::int16_t* frame = run.Input(k);
        if (!planned && run.input.Ended()) {
            planned = true;
            if ((status = planEnd()) != StretchStatus::Done) return status;
        }
        if (planned && k * kStretchFrameStep > layout.inputSamples) break;
        if (!planned && run.input.FramesRead() > kStretchMaxInputSamples) return StretchStatus::TooLong;
        run.Run(k, frame);
        if (options.onProgress && (k + 1) % 64 == 0) {
            const double expected = double(std::max<std::int64_t>(expectedFrames, 1)) / kStretchFrameStep + 1;
            if (!options.onProgress(std::min(0.99, double(k + 1) / expected))) return StretchStatus::Cancelled;
        }
    }
    run.output.Flush(layout.count);
    return StretchStatus::Done;
}
