#pragma once
// Little-endian fields and samples, as RIFF files, PCM and resource files store them: the bytes
// are put and taken one by one, so the host's own byte order never shows.

#include <cstdint>

namespace platform::base {

inline void putLe16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putLe32(unsigned char* p, std::uint32_t v)
{
    putLe16(p, static_cast<std::uint16_t>(v));
    putLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint16_t getLe16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t getLe32(const unsigned char* p)
{
    return getLe16(p) | static_cast<std::uint32_t>(getLe16(p + 2)) << 16;
}

// A signed 16-bit sample, two's complement.
inline void putLeSample16(unsigned char* p, std::int16_t v)
{
    putLe16(p, static_cast<std::uint16_t>(v));
}

inline std::int16_t getLeSample16(const unsigned char* p)
{
    return static_cast<std::int16_t>(getLe16(p));
}

// One PCM sample of `bits` (8 unsigned, 16, 24 or 32 two's complement) as a signed value centred
// on 0: 8-bit -128..127, 16-bit -32768..32767, and so on. Other widths read as 0.
inline std::int32_t getLeSample(const unsigned char* p, std::uint16_t bits)
{
    switch (bits) {
    case 8: return static_cast<std::int32_t>(p[0]) - 128;
    case 16: return getLeSample16(p);
    case 24: {
        const std::uint32_t u = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
        return static_cast<std::int32_t>(u << 8) >> 8;  // the top bit of the third byte is the sign
    }
    case 32: return static_cast<std::int32_t>(getLe32(p));
    default: return 0;
    }
}

// Stores `v` (in the range getLeSample gives for `bits`) as one sample of `bits`; other widths
// store nothing.
inline void putLeSample(unsigned char* p, std::uint16_t bits, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    switch (bits) {
    case 8: p[0] = static_cast<unsigned char>(v + 128); return;
    case 16: putLe16(p, static_cast<std::uint16_t>(u)); return;
    case 24:
        putLe16(p, static_cast<std::uint16_t>(u));
        p[2] = static_cast<unsigned char>(u >> 16);
        return;
    case 32: putLe32(p, u); return;
    default: return;
    }
}

}  // namespace platform::base
