#pragma once
// The player's form of the speed change (StretchAlignment::Matched) over a whole sound: the
// splicing engine (SpliceEngine.h) fed from a source and drained into a sink, so that a file
// re-timed by SI or SD holds the samples a live player gives for the same sound and factor.
//
// The output holds layout.count frames, those of output frames layout.skip on, exactly; the input
// read past its end is silence.

#include "wave/StretchStream.h"

#include <cstdint>
#include <functional>

// Runs the splicing form over `layout` (from PlanStretch, in frames of `channels` samples at
// `rateHz`), reading the input from `source` and writing layout.count frames to `sink`.
// `onProgress`, when set, is called now and then with the part done; false stops the run
// (Cancelled). OutOfMemory is thrown as std::bad_alloc; the source's and the sink's exceptions
// pass through. Memory: a few tens of KiB per channel, whatever the length.
StretchStatus StretchSplice(const StretchLayout& layout, float factor, int channels, int rateHz,
                            StretchKernelKind kernel, CStretchSource& source, CStretchSink& sink,
                            const std::function<bool(double done)>& onProgress);

// The same over everything `source` holds from its start, its length N known only when it ends
// (a medium decoded as it goes): the output of StretchSplice over those N frames, written as it
// goes. `expectedFrames` (0 when unknown) only scales onProgress. Fills `layout` with that of the N
// frames once the source has ended; NothingLeft when it held nothing, TooLong past the longest input.
StretchStatus StretchSpliceToEnd(float factor, int channels, int rateHz, StretchKernelKind kernel,
                                 CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                 const std::function<bool(double done)>& onProgress, StretchLayout& layout);
