#pragma once
// The wave-format record as RIFF fmt chunks store it: 18 bytes, little-endian, the fields in
// order. A PCM chunk may hold only the first 16 (no cbSize).

#include "platform/mm/byte_order.h"
#include "platform/mm/wave_types.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform::mm {

inline constexpr std::size_t kWaveFormatBytes = 18;
inline constexpr std::size_t kPcmFormatBytes = 16;  // without cbSize

inline std::array<unsigned char, kWaveFormatBytes> encodeWaveFormat(const WAVEFORMATEX& f)
{
    std::array<unsigned char, kWaveFormatBytes> out{};
    putLe16(&out[0], f.wFormatTag);
    putLe16(&out[2], f.nChannels);
    putLe32(&out[4], f.nSamplesPerSec);
    putLe32(&out[8], f.nAvgBytesPerSec);
    putLe16(&out[12], f.nBlockAlign);
    putLe16(&out[14], f.wBitsPerSample);
    putLe16(&out[16], f.cbSize);
    return out;
}

// The first `count` bytes of a stored record over `base`: the fields they do not cover keep
// base's values (a short chunk leaves them as they were).
inline WAVEFORMATEX decodeWaveFormat(const unsigned char* in, std::size_t count, const WAVEFORMATEX& base)
{
    std::array<unsigned char, kWaveFormatBytes> full = encodeWaveFormat(base);
    std::copy(in, in + std::min(count, kWaveFormatBytes), full.begin());
    WAVEFORMATEX f;
    f.wFormatTag = getLe16(&full[0]);
    f.nChannels = getLe16(&full[2]);
    f.nSamplesPerSec = getLe32(&full[4]);
    f.nAvgBytesPerSec = getLe32(&full[8]);
    f.nBlockAlign = getLe16(&full[12]);
    f.wBitsPerSample = getLe16(&full[14]);
    f.cbSize = getLe16(&full[16]);
    return f;
}

}  // namespace platform::mm
