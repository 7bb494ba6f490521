/*
 * Puts file header, info header, optional palette and pixel rows together in the order a BMP file
 * needs. Both public functions go through encode, where a null palette means 24-bit colour.
 */
#include "bmp_writer.h"

#include "bytes.h"
#include "dib.h"

namespace skin {

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;

std::vector<std::uint8_t> encode(int width, int height, int bits, const std::vector<Pixel>* palette,
                                 const std::vector<std::uint8_t>& rows)
{
    const std::uint32_t paletteBytes = palette ? 4u * 256u : 0u;
    // With the 40-byte BITMAPINFOHEADER, pixels start at 14 + 40 = 54, or at 54 + 1024 = 1078
    // after a palette of 256 four-byte entries.
    const std::uint32_t pixelsAt = kFileHeaderBytes + dib::kInfoHeaderBytes + paletteBytes;
    ByteWriter out;
    out.u8('B');
    out.u8('M');
    out.u32(pixelsAt + static_cast<std::uint32_t>(rows.size()));
    // The two reserved header fields.
    out.u16(0);
    out.u16(0);
    out.u32(pixelsAt);
    dib::appendInfoHeader(out, width, height, bits, static_cast<std::uint32_t>(rows.size()), palette ? 256u : 0u);
    if (palette) dib::appendPalette(out, *palette, 256);
    out.append(rows);
    return out.bytes();
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(int width, int height, const std::vector<Pixel>& pixels)
{
    return encode(width, height, 24, nullptr, dib::rows24(width, height, pixels));
}

std::vector<std::uint8_t> encodeBmp8(const IndexedImage& image)
{
    return encode(image.width, image.height, 8, &image.palette, dib::rowsIndexed(image, 8));
}

}  // namespace skin
