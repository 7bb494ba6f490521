#pragma once
// The output level of the wave device: one level for every output stream, open now or opened
// later, applied to the samples as they are handed to the device (the queued headers keep
// their bytes). Any thread; a change is heard with the next block written (about 20 ms, plus
// what the device already holds).

#include "platform/mm/wave_types.h"

#include <cstddef>
#include <cstdint>

namespace platform::mm {

// `volume`: low word the left channel, high word the right one, each 0 (silent) to 0xFFFF
// (the samples as they are). Channels are left, right, left, ... in frame order, so mono takes
// the low word. Device 0 and WAVE_MAPPER name the one device; any other is MMSYSERR_BADDEVICEID.
MMRESULT waveOutSetVolume(std::uint32_t deviceId, std::uint32_t volume);
// The level set last; 0xFFFFFFFF (full on both channels) until then. Null `volume`: MMSYSERR_INVALPARAM.
MMRESULT waveOutGetVolume(std::uint32_t deviceId, std::uint32_t* volume);

namespace detail {

// The device's level as set now.
std::uint32_t waveOutVolume();
// Copies `bytes` of frames from `in` to `out` at `volume` (a waveOutSetVolume value); samples
// of `bits` (8 unsigned, 16, 24 or 32 signed little-endian), `channels` per frame. `bytes` is a
// whole number of frames.
void applyVolume(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, std::uint16_t bits,
                 std::uint16_t channels, std::uint32_t volume);

}  // namespace detail
}  // namespace platform::mm
