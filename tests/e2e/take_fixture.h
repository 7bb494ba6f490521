#pragma once
// The takes the program records from the test bed's input, as the recording tests read them
// back from the disk: a 46-byte header, then 22050 Hz mono 16-bit samples.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace e2e {

inline constexpr double kInputHz = 440;  // the test bed's default input
inline constexpr std::uintmax_t kHeaderBytes = 46;
inline constexpr std::uintmax_t kBytesPerSecond = 44100;  // 22050 Hz, mono, 16 bits

// The file's size; 0 while it is not there.
inline std::uintmax_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The little-endian 32-bit field at byte `at` of a header.
inline std::uint32_t le32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace e2e
