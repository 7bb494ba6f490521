#pragma once
// The quantities of one speed change, shared by the whole-buffer and the streaming runs.

#include "wave/StretchTypes.h"

#include <cstdint>

// Fills `layout` for `frames` input frames (N) and tells whether the frames can run: BadFactor,
// TooLong, EmptyInput, NothingLeft, or Done. The counts are filled as far as they mean anything.
StretchStatus PlanStretch(std::int64_t frames, float factor, float stretchStart, int lengthSec, StretchLayout& layout);
