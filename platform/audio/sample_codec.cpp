#include "platform/audio/sample_codec.h"

#include "platform/base/byte_order.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {
namespace {

// Full scale of a sample of `bits`: what -1 reads as, one more than what 1 is written as.
double fullScale(std::uint16_t bits)
{
    return bits >= 8 && bits <= 32 ? std::ldexp(1.0, bits - 1) : 1.0;
}

}  // namespace

void encodeSample(double value, std::uint16_t bits, std::uint8_t* out)
{
    const double v = std::clamp(value, -1.0, 1.0) * (fullScale(bits) - 1.0);
    // 8-bit rounds about its unsigned centre, as the byte is stored.
    const auto sample = bits == 8 ? static_cast<std::int32_t>(std::lround(128.0 + v)) - 128
                                  : static_cast<std::int32_t>(std::llround(v));
    base::putLeSample(out, bits, sample);
}

double decodeSample(std::uint16_t bits, const std::uint8_t* in)
{
    return base::getLeSample(in, bits) / fullScale(bits);
}

std::uint8_t silenceByte(std::uint16_t bits)
{
    return bits == 8 ? 0x80 : 0x00;
}

}  // namespace platform::audio
