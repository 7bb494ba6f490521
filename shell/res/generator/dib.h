#pragma once
// The device-independent bitmap parts shared by BMP files and ICO images: the 40-byte
// BITMAPINFOHEADER, the palette, and bottom-up pixel rows padded to 4 bytes.

#include "bytes.h"
#include "color.h"
#include "quantize.h"

#include <cstdint>
#include <vector>

namespace skin::dib {

inline constexpr std::uint32_t kInfoHeaderBytes = 40;
inline constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dots per inch

// Bytes in one stored row of `width` pixels at `bits` per pixel.
std::uint32_t stride(int width, int bits);

// `heightField` is the height as stored: the image height for a BMP, twice it for an ICO image.
void appendInfoHeader(ByteWriter& out, int width, int heightField, int bits, std::uint32_t imageBytes,
                      std::uint32_t coloursUsed);
// `entries` palette slots as blue, green, red, 0; slots past the palette's end are black.
void appendPalette(ByteWriter& out, const std::vector<Pixel>& palette, int entries);

std::vector<std::uint8_t> rows24(int width, int height, const std::vector<Pixel>& pixels);
// Blue, green, red and alpha, one byte each; `alpha` holds one value per pixel.
std::vector<std::uint8_t> rows32(int width, int height, const std::vector<Pixel>& pixels,
                                 const std::vector<std::uint8_t>& alpha);
// 8 or 4 bits per index; indices must fit the depth.
std::vector<std::uint8_t> rowsIndexed(const IndexedImage& image, int bits);
// 1 bit per pixel, set where the pixel is transparent.
std::vector<std::uint8_t> rowsMask(int width, int height, const std::vector<bool>& opaque);

}  // namespace skin::dib
