#pragma once
// The wave-format record as RIFF fmt chunks store it: 18 bytes, little-endian, the fields in
// order. A PCM chunk may hold only the first 16 (no cbSize).

#include "platform/base/byte_order.h"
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
    base::putLe16(&out[0], f.wFormatTag);
    base::putLe16(&out[2], f.nChannels);
    base::putLe32(&out[4], f.nSamplesPerSec);
    base::putLe32(&out[8], f.nAvgBytesPerSec);
    base::putLe16(&out[12], f.nBlockAlign);
    base::putLe16(&out[14], f.wBitsPerSample);
    base::putLe16(&out[16], f.cbSize);
    return out;
}

// The first `count` bytes of a stored record over `base`: the fields they do not cover keep
// base's values (a short chunk leaves them as they were).
inline WAVEFORMATEX decodeWaveFormat(const unsigned char* in, std::size_t count, const WAVEFORMATEX& base)
{
    std::array<unsigned char, kWaveFormatBytes> full = encodeWaveFormat(base);
    std::copy(in, in + std::min(count, kWaveFormatBytes), full.begin());
    WAVEFORMATEX f;
    f.wFormatTag = base::getLe16(&full[0]);
    f.nChannels = base::getLe16(&full[2]);
    f.nSamplesPerSec = base::getLe32(&full[4]);
    f.nAvgBytesPerSec = base::getLe32(&full[8]);
    f.nBlockAlign = base::getLe16(&full[12]);
    f.wBitsPerSample = base::getLe16(&full[14]);
    f.cbSize = base::getLe16(&full[16]);
    return f;
}

}  // namespace platform::mm
