#pragma once
// What the wave tests share: a private folder, file bytes, and a wave of known samples.

#include "tests/support/poll.h"
#include "wave/Wave.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace wavetest {

using Bytes = std::vector<std::uint8_t>;

// A folder of its own, removed with the object.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/plyra-wave.XXXXXX";
        if (::mkdtemp(name)) m_path = name;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline Bytes readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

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
