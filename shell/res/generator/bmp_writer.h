#pragma once
// Windows BMP files: BITMAPFILEHEADER, BITMAPINFOHEADER, uncompressed bottom-up rows.

#include "color.h"
#include "quantize.h"

#include <cstdint>
#include <vector>

namespace skin {

std::vector<std::uint8_t> encodeBmp24(int width, int height, const std::vector<Pixel>& pixels);
// 8 bits per pixel with a full 256-entry palette.
std::vector<std::uint8_t> encodeBmp8(const IndexedImage& image);

}  // namespace skin
