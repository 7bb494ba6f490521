/*
 * Numbers go into a growing byte vector lowest byte first and come back through bounds-checked
 * reads at an offset, so the result does not depend on the host's byte order. Where a size is not
 * yet known, a writer puts a placeholder and overwrites it later with patchU32. Files pass whole
 * between memory and disk, and stream failures become std::runtime_error.
 */
#include "bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skin {

void ByteWriter::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        u8(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::append(const std::vector<std::uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t v)
{
    // The patch has to lie within bytes already written: with 10 written, offset 6 is accepted and
    // 7 throws.
    if (offset + 4 > m_bytes.size()) throw std::out_of_range("patch beyond the written bytes");
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t readU16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    if (at + 2 > b.size()) throw std::out_of_range("read beyond the end of the file");
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t readU32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    if (at + 4 > b.size()) throw std::out_of_range("read beyond the end of the file");
    // Widened before the shift, because a byte promoted to int and shifted by 24 could overflow
    // into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test after it also catches a write that fails only then,
    // as on a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

}  // namespace skin
