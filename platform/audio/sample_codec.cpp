/*
 * Converts single samples between doubles in -1..1 and little-endian PCM bytes. Encoding scales by
 * the largest positive code and decoding divides by one more, so a round trip is close but not
 * exact: 1.0 at 16 bits comes back as 32767/32768. An unknown width writes nothing and decodes to
 * 0.
 */
#include "platform/audio/sample_codec.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

void encodeSample(double value, std::uint16_t bits, std::uint8_t* out)
{
    value = std::clamp(value, -1.0, 1.0);
    switch (bits) {
    // Centred on 128: 0.5 gives 191.5, rounded to 192, which decodes to exactly 0.5.
    case 8: out[0] = static_cast<std::uint8_t>(std::lround(128.0 + value * 127.0)); return;
    case 16: {
        // -1.0 becomes -32767, so the code -32768 is not produced.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        out[0] = v & 0xFF;
        out[1] = v >> 8;
        return;
    }
    case 24: {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 8388607.0)));
        out[0] = v & 0xFF;
        out[1] = (v >> 8) & 0xFF;
        out[2] = (v >> 16) & 0xFF;
        return;
    }
    case 32: {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(value * 2147483647.0)));
        for (int i = 0; i < 4; ++i)
            out[i] = (v >> (8 * i)) & 0xFF;
        return;
    }
    default: return;
    }
}

double decodeSample(std::uint16_t bits, const std::uint8_t* in)
{
    switch (bits) {
    case 8: return (static_cast<int>(in[0]) - 128) / 128.0;
    case 16: return static_cast<std::int16_t>(in[0] | (in[1] << 8)) / 32768.0;
    case 24: {
        std::uint32_t v = in[0] | (in[1] << 8) | (static_cast<std::uint32_t>(in[2]) << 16);
        // Copies the 24-bit sign into the top byte; without it FF FF FF would read as 16777215 and
        // not -1.
        if (v & 0x800000u) v |= 0xFF000000u;
        return static_cast<std::int32_t>(v) / 8388608.0;
    }
    case 32: {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
        return static_cast<std::int32_t>(v) / 2147483648.0;
    }
    default: return 0.0;
    }
}

std::uint8_t silenceByte(std::uint16_t bits)
{
    return bits == 8 ? 0x80 : 0x00;
}

}  // namespace platform::audio
