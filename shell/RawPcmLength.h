#pragma once
// The length of a raw PCM file in whole seconds, from the format typed in the window: the byte
// count divided by the channels and then the bits as integers, then by the kHz, times 8, over
// 1000, truncated. Play and the speed buttons both use it.

#include <cstdint>
#include <optional>

// Nothing when a field is 0 or less or not a number (the division would be by zero), or when the
// seconds do not fit the 32-bit length (a rate of a tiny fraction of a kHz).
std::optional<int> RawPcmSeconds(std::int32_t fileBytes, int channels, int bits, float kHz);
