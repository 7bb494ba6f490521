#pragma once
#include "platform/mm/wave_types.h"

namespace platform::mm::detail {
// The readable text of a wave result code, for waveOutGetErrorText and waveInGetErrorText.
MMRESULT waveErrorText(MMRESULT code, char* text, std::uint32_t size);
}  // namespace platform::mm::detail
