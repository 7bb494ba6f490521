#pragma once
// Little-endian byte assembly and checked file output for the BMP and ICO writers.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace skin {

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void append(const std::vector<std::uint8_t>& bytes);
    // Overwrites 4 bytes at `offset` (sizes known only at the end).
    void patchU32(std::size_t offset, std::uint32_t v);

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::uint16_t readU16(const std::vector<std::uint8_t>& b, std::size_t at);
std::uint32_t readU32(const std::vector<std::uint8_t>& b, std::size_t at);

// Writes the whole file or throws std::runtime_error naming it.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

}  // namespace skin
