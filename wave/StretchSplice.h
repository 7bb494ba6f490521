#pragma once
// The player's form of the speed change (StretchForm::Splice) over a whole sound: the splicing
// engine (SpliceEngine.h) fed from a source and drained into a sink, so that a file re-timed by
// SI or SD holds the samples a live player gives for the same sound and factor. Stretch.h chooses
// the form; these run it.
//
// The output holds layout.count frames, those of output frames layout.skip on, exactly; the input
// read past its end is silence. Memory: a few tens of KiB per channel, whatever the length.
// OutOfMemory is thrown as std::bad_alloc; the source's and the sink's exceptions pass through.

#include "wave/StretchTypes.h"

#include <cstdint>

// Runs the form over `layout` (from PlanStretch, in frames of options.channels samples at
// options.rateHz), reading its N frames from `source` and writing layout.count frames to `sink`.
StretchStatus StretchSplice(const StretchLayout& layout, float factor, CStretchSource& source, CStretchSink& sink,
                            const StretchOptions& options);

// The same over everything `source` holds from its start, its length N known only when it ends
// (a medium decoded as it goes): the output of StretchSplice over those N frames, written as it
// goes. `expectedFrames` (0 when unknown) only scales onProgress. Fills `layout` with that of the N
// frames once the source has ended; NothingLeft when it held nothing, TooLong past the longest input.
StretchStatus StretchSpliceToEnd(float factor, CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                 const StretchOptions& options, StretchLayout& layout);
