/*
 * Checks the options of a re-timing run, plans its layout and hands it to the form chosen, turning
 * a failed allocation into a status. The two entry points that know the input's length plan first
 * and pass the finished layout on; the one that runs to the source's end lets the form fill the
 * layout in. Each step runs only if the one before it returned Done, and the first other status
 * goes back to the caller.
 */
#include "wave/Stretch.h"

#include "wave/StretchClassic.h"
#include "wave/StretchLayout.h"
#include "wave/StretchMemory.h"
#include "wave/StretchSplice.h"

#include <new>

namespace {

// What the options allow: BadChannels unless there are 1 … kStretchMaxChannels channels (1 for a
// whole buffer), BadRate unless the splicing form has a rate of 1 … kStretchMaxRate.
StretchStatus CheckOptions(const StretchOptions& options, int mostChannels)
{
    if (options.channels < 1 || options.channels > mostChannels) return StretchStatus::BadChannels;
    // The rate matters to the splicing form alone, so a classic run passes with rateHz unset or
    // out of range.
    if (options.form == StretchForm::Splice && (options.rateHz < 1 || options.rateHz > kStretchMaxRate))
        return StretchStatus::BadRate;
    return StretchStatus::Done;
}

}  // namespace

StretchResult StretchPcm16(std::span<const std::int16_t> input, float factor, float stretchStart, int lengthSec,
                           const StretchOptions& options)
{
    StretchResult result;
    result.status = CheckOptions(options, 1);
    if (result.status != StretchStatus::Done) return result;
    // A reference into the result, so the caller gets the layout as planned even when the run
    // itself then fails.
    StretchLayout& layout = result.layout;
    result.status = PlanStretch(std::int64_t(input.size()), factor, stretchStart, lengthSec, layout);
    if (result.status != StretchStatus::Done) return result;
    try {
        switch (options.form) {
        case StretchForm::Classic: result.status = StretchClassicPcm16(input, layout, options, result.samples); break;
        case StretchForm::Splice: {
            CStretchSpanSource source(input);
            CStretchVectorSink sink;
            // Needs the planned count, and stands inside the try so that an output too large for
            // memory ends as OutOfMemory.
            sink.samples.reserve(std::size_t(layout.count));
            result.status = StretchSplice(layout, factor, source, sink, options);
            result.samples = std::move(sink.samples);
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        result.status = StretchStatus::OutOfMemory;
    }
    // A run that stopped early may have left part of its output here; samples are returned only
    // with Done.
    if (result.status != StretchStatus::Done) result.samples.clear();
    return result;
}

StretchStreamResult StretchStream(std::int64_t inputSamples, float factor, float stretchStart, int lengthSec,
                                  CStretchSource& source, CStretchSink& sink, const StretchOptions& options)
{
    StretchStreamResult result;
    result.status = CheckOptions(options, kStretchMaxChannels);
    if (result.status != StretchStatus::Done) return result;
    StretchLayout& layout = result.layout;
    // CheckOptions has already refused 0 channels, so the division is defined. A negative length
    // counts as 0, and 7 samples of 2 channels make 3 frames.
    result.status = PlanStretch(std::max<std::int64_t>(inputSamples, 0) / options.channels, factor, stretchStart,
                                lengthSec, layout);
    if (result.status != StretchStatus::Done) return result;
    try {
        switch (options.form) {
        case StretchForm::Classic: result.status = StretchClassicStream(layout, source, sink, options); break;
        case StretchForm::Splice: result.status = StretchSplice(layout, factor, source, sink, options); break;
        }
    } catch (const std::bad_alloc&) {
        // Only the status changes here: whatever the sink took before the allocation failed is not
        // undone.
        result.status = StretchStatus::OutOfMemory;
    }
    return result;
}

StretchStreamResult StretchStreamToEnd(float factor, CStretchSource& source, CStretchSink& sink,
                                       std::int64_t expectedFrames, const StretchOptions& options)
{
    StretchStreamResult result;
    result.status = CheckOptions(options, kStretchMaxChannels);
    if (result.status != StretchStatus::Done) return result;
    try {
        switch (options.form) {
        case StretchForm::Classic:
            // The frame count is unknown until the source ends, so no PlanStretch comes before
            // this call and result.layout is passed to be written.
            result.status = StretchClassicToEnd(factor, source, sink, expectedFrames, options, result.layout);
            break;
        case StretchForm::Splice:
            result.status = StretchSpliceToEnd(factor, source, sink, expectedFrames, options, result.layout);
            break;
        }
    } catch (const std::bad_alloc&) {
        result.status = StretchStatus::OutOfMemory;
    }
    return result;
}
