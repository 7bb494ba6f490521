#pragma once
// Little-endian fields, as RIFF files, raw 16-bit PCM and resource files store them: the bytes
// are put and taken one by one, so the host's own byte order never shows.

#include <cstdint>

namespace platform::mm {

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

}  // namespace platform::mm
