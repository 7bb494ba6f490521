#include "wave/Stretch.h"

#include "wave/StretchFrame.h"
#include "wave/StretchLayout.h"
#include "wave/StretchMemory.h"
#include "wave/StretchSplice.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Frames k0 … F − 1, each moved to its best offset and cross-faded into `output`.
void RunFrames(const StretchLayout& layout, const std::vector<std::int16_t>& input, std::vector<std::int16_t>& output,
               CStretchKernel& kernel, const StretchOptions& options)
{
    CStretchFrameStep step(layout, kernel, options.alignment, StretchOffsetBy::Sums, options.onFrame);
    // Compared in single precision, as the player always did; exact below 2^24 frames.
    for (std::int64_t k = layout.firstFrame; float(k) < float(layout.frames); ++k) {
        const std::int64_t I = (k + 1) * kStretchFrameStep;
        const std::int64_t O = (k + 1) * layout.hop;
        step.Run(k, &input[std::size_t(I)], &output[std::size_t(O - layout.halfWidth)], output);
    }
}

}  // namespace

StretchResult StretchPcm16(std::span<const std::int16_t> input, float factor, float stretchStart, int lengthSec,
                           const StretchOptions& options)
{
    StretchResult result;
    StretchLayout& layout = result.layout;
    result.status = PlanStretch(std::int64_t(input.size()), factor, stretchStart, lengthSec, layout);
    if (result.status != StretchStatus::Done) return result;

    try {
        if (options.alignment == StretchAlignment::Matched) {
            CStretchSpanSource source(input);
            CStretchVectorSink sink;
            sink.samples.reserve(std::size_t(layout.count));
            result.status = StretchSplice(layout, factor, 1, options.rateHz, options.kernel, source, sink, {});
            if (result.status == StretchStatus::Done) result.samples = std::move(sink.samples);
            return result;
        }
        // A: the input, then zeros, so that the last frame's 2048 samples are all there.
        std::vector<std::int16_t> A(std::size_t(layout.inputBuffer), 0);
        std::copy(input.begin(), input.end(), A.begin());
        // B: as far as the last frame can write, P + 2047 with P at most F × H + L − 2. Its start
        // is the input's start, so the first frame has output to correlate with.
        std::vector<std::int16_t> B(std::size_t(layout.outputBuffer), 0);
        std::copy(A.begin(), A.begin() + kStretchWindow, B.begin());

        const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(options.kernel, layout.halfWidth);
        if (!kernel) {
            result.status = StretchStatus::NoKernel;
            return result;
        }
        RunFrames(layout, A, B, *kernel, options);

        // Samples past what the frames reach were never written: 0, as in a cleared buffer.
        result.samples.assign(std::size_t(layout.count), 0);
        if (layout.skip < layout.outputBuffer) {
            const std::int64_t n = std::min(layout.count, layout.outputBuffer - layout.skip);
            std::copy_n(B.begin() + layout.skip, n, result.samples.begin());
        }
    } catch (const std::bad_alloc&) {
        result.samples.clear();
        result.status = StretchStatus::OutOfMemory;
        return result;
    }
    result.status = StretchStatus::Done;
    return result;
}
