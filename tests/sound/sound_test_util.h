#pragma once
// Helpers shared by the sound tests: a private folder and file bytes (tests/support), little-endian
// builders.

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace soundtest {

using testsupport::Bytes;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

inline void le16(Bytes& b, std::uint16_t v)
{
    // Low byte first: 22050, which is 0x5622, becomes 22 56.
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

inline void le32(Bytes& b, std::uint32_t v)
{
    le16(b, static_cast<std::uint16_t>(v));
    le16(b, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint32_t getLe32(const Bytes& b, std::size_t at)
{
    // The top byte is widened before its shift, as 0x80 or more would not fit a signed int. The
    // caller makes sure that four bytes exist at this offset.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void tag(Bytes& b, const char* t)
{
    b.insert(b.end(), t, t + 4);
}

// A chunk whose header claims `claimed` bytes, followed by `data` (and a pad byte when asked).
inline Bytes chunk(const char* id, std::uint32_t claimed, const Bytes& data, bool pad = false)
{
    Bytes b;
    tag(b, id);
    le32(b, claimed);
    b.insert(b.end(), data.begin(), data.end());
    if (pad) b.push_back(0);
    return b;
}

inline Bytes chunk(const char* id, const Bytes& data)
{
    // The claimed size leaves out the pad byte: 3 bytes of data claim 3 but take up 12 with header
    // and pad.
    return chunk(id, static_cast<std::uint32_t>(data.size()), data, data.size() % 2 == 1);
}

inline Bytes riffWave(const Bytes& body)
{
    Bytes b;
    tag(b, "RIFF");
    le32(b, static_cast<std::uint32_t>(body.size() + 4));
    tag(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Bytes is a standard vector, so this operator is found only where the soundtest namespace is in
// use.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A PCM fmt record of 16 bytes (without the extra size).
inline Bytes pcmFormat16(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    Bytes b;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 8000 Hz 32000 bytes a second.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    le16(b, 1);
    le16(b, channels);
    le32(b, rate);
    le32(b, rate * align);
    le16(b, align);
    le16(b, bits);
    return b;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    TempDir temp{"plyra-sound"};
    const std::filesystem::path dir = temp.path();
};

}  // namespace soundtest
