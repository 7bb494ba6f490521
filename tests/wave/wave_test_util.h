#pragma once
// What the wave tests share: a private folder, file bytes (tests/support), and a wave of known
// samples.

#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wavetest {

using testsupport::Bytes;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

// Bytes that differ from their neighbours and from a shifted copy of themselves.
inline Bytes pattern(std::size_t bytes, int salt = 0)
{
    Bytes v(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<std::uint8_t>((i * 13 + i / 251 + salt * 101) & 0xFF);
    return v;
}

// A wave of 8 kHz mono 16-bit holding `bytes` (an even count).
inline CWave waveOf(const Bytes& bytes)
{
    CWave wave;
    wave.SetFormat(1, 8000, 16);
    auto* block = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    wave.SetData(block, static_cast<std::uint32_t>(bytes.size() / 2), false);
    return wave;
}

inline Bytes bytesOf(const CWave& wave)
{
    return Bytes(wave.GetData(), wave.GetData() + wave.GetNumBytes());
}

using testsupport::eventually;

}  // namespace wavetest
