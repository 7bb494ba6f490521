#include "shell/RawPcmLength.h"

#include <cmath>
#include <limits>

namespace {
// The largest kHz whose rate in Hz (times 1000, whole or rounded) fits the record's 32 bits: the
// next float, 4294967.5, would be 4294967500 Hz.
constexpr float kMaxKHz = 4294967.0f;
constexpr int kMaxField16 = std::numeric_limits<std::uint16_t>::max();
}  // namespace

bool RawPcmFieldsFit(int channels, int bits, float kHz)
{
    if (channels < 1 || channels > kMaxField16 || bits < 1 || bits > kMaxField16) return false;
    // Compared as floats, before any conversion: NaN and the infinities fail here too.
    return kHz > 0.0f && kHz <= kMaxKHz;
}

std::optional<int> RawPcmSeconds(std::int64_t fileBytes, int channels, int bits, float kHz)
{
    if (!RawPcmFieldsFit(channels, bits, kHz)) return std::nullopt;
    const std::int64_t perChannelBits = fileBytes / channels / bits;
    const double seconds = perChannelBits / static_cast<double>(kHz) * 8 / 1000;
    if (!(seconds < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) return std::nullopt;
    return static_cast<int>(seconds);
}

std::int64_t RawPcmLengthUs(std::uint64_t bytes, int channels, int bits, std::uint32_t rateHz)
{
    if (channels < 1 || bits < 1 || rateHz == 0) return 0;
    // Bits, not frames: a format whose frame is not a whole number of bytes still gets its length.
    const long double bitsPerSecond = static_cast<long double>(channels) * bits * rateHz;
    return static_cast<std::int64_t>(static_cast<long double>(bytes) * 8 * 1000000 / bitsPerSecond);
}
