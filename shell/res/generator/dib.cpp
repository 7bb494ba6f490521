/*
 * Builds the parts of an uncompressed bitmap for a caller to join: the header and palette are
 * appended to its ByteWriter, while the row functions return buffers of their own. Pixels, indices
 * and masks come in row by row from the top, and the row functions turn them bottom-up. A size,
 * depth or index that fails a check throws std::invalid_argument.
 */
#include "dib.h"

#include <stdexcept>

namespace skin::dib {

std::uint32_t stride(int width, int bits)
{
    // Rounds the row up to whole 32-bit words: 25 pixels at 24 bits are 600 bits, (600 + 31) / 32
    // = 19 words, so 76 bytes for 75 bytes of colour.
    return ((static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bits) + 31) / 32) * 4;
}

void appendInfoHeader(ByteWriter& out, int width, int heightField, int bits, std::uint32_t imageBytes,
                      std::uint32_t coloursUsed)
{
    out.u32(kInfoHeaderBytes);
    out.i32(width);
    out.i32(heightField);  // positive: rows stored bottom-up
    out.u16(1);            // planes
    out.u16(static_cast<std::uint16_t>(bits));
    out.u32(0);  // BI_RGB, uncompressed
    out.u32(imageBytes);
    out.i32(kPixelsPerMetre);
    out.i32(kPixelsPerMetre);
    out.u32(coloursUsed);
    out.u32(0);  // every colour counts
}

void appendPalette(ByteWriter& out, const std::vector<Pixel>& palette, int entries)
{
    // Too many colours are refused rather than cut; too few are filled up below, so the table
    // takes entries * 4 bytes whatever the palette's size.
    if (static_cast<int>(palette.size()) > entries)
        throw std::invalid_argument("palette larger than the colour depth allows");
    for (int i = 0; i < entries; ++i) {
        const Pixel p = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Pixel{};
        out.u8(p.b);
        out.u8(p.g);
        out.u8(p.r);
        out.u8(0);
    }
}

std::vector<std::uint8_t> rows24(int width, int height, const std::vector<Pixel>& pixels)
{
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("pixel count does not match the size");
    const std::uint32_t rowBytes = stride(width, 24);
    // The zero fill supplies the padding, since the loop writes only the first 3 * width bytes of
    // a row.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        std::uint8_t* line = out.data() + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            const Pixel& p =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            line[3 * x] = p.b;
            line[3 * x + 1] = p.g;
            line[3 * x + 2] = p.r;
        }
    }
    return out;
}

std::vector<std::uint8_t> rows32(int width, int height, const std::vector<Pixel>& pixels,
                                 const std::vector<std::uint8_t>& alpha)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels.size() != count || alpha.size() != count)
        throw std::invalid_argument("pixel count does not match the size");
    std::vector<std::uint8_t> out;
    // Four bytes per pixel already end on a 4-byte boundary, so no stride or padding is needed.
    out.reserve(count * 4);
    for (int row = 0; row < height; ++row) {
        const std::size_t y = static_cast<std::size_t>(height - 1 - row);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const std::size_t i = y * static_cast<std::size_t>(width) + x;
            out.insert(out.end(), {pixels[i].b, pixels[i].g, pixels[i].r, alpha[i]});
        }
    }
    return out;
}

std::vector<std::uint8_t> rowsIndexed(const IndexedImage& image, int bits)
{
    if (bits != 8 && bits != 4) throw std::invalid_argument("indexed rows are 8 or 4 bits per pixel");
    const std::uint32_t rowBytes = stride(image.width, bits);
    // The 4-bit case ORs its pixels in, so the bytes must start at zero. The indices are read as
    // width * height entries, a count the caller has to provide.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(image.height), 0);
    for (int row = 0; row < image.height; ++row) {
        const int y = image.height - 1 - row;
        std::uint8_t* line = out.data() + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(row);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t index =
                image.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(x)];
            // At 4 bits the limit is 16: a larger index in an odd column would spill into its left
            // neighbour's half of the byte.
            if (index >= (1u << bits)) throw std::invalid_argument("palette index does not fit the colour depth");
            // At 4 bits the left pixel of a pair takes the high half: indices 3 and 10 make 0x3A.
            if (bits == 8)
                line[x] = index;
            else
                line[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
    }
    return out;
}

std::vector<std::uint8_t> rowsMask(int width, int height, const std::vector<bool>& opaque)
{
    if (opaque.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("mask size does not match the image");
    const std::uint32_t rowBytes = stride(width, 1);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        std::uint8_t* line = out.data() + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(row);
        // The leftmost pixel is the highest bit: a transparent pixel at x = 10 sets 0x80 >> 2 =
        // 0x20 in byte 1. Opaque pixels and padding stay 0.
        for (int x = 0; x < width; ++x)
            if (!opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)])
                line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

}  // namespace skin::dib
