#pragma once
// Writing and reading one sample in the layouts of pcm_format.h; used by the virtual device's
// tone and by tests that check what was played.

#include "platform/audio/pcm_format.h"

#include <cstdint>

namespace platform::audio {

// Stores `value` (-1..1, clamped) as one sample of `bits` at `out`.
void encodeSample(double value, std::uint16_t bits, std::uint8_t* out);
// The sample of `bits` at `in`, as -1..1.
double decodeSample(std::uint16_t bits, const std::uint8_t* in);
// The byte value of silence in that layout (0x80 for 8-bit, else 0).
std::uint8_t silenceByte(std::uint16_t bits);

}  // namespace platform::audio
