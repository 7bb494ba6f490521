#pragma once
// Windows ICO files: ICONDIR, one ICONDIRENTRY per image, then each image as a DIB whose header
// height is doubled, its colour rows and its 1-bit AND mask.

#include "color.h"
#include "quantize.h"

#include <cstdint>
#include <vector>

namespace skin {

struct IconImage {
    int size = 0;                     // width and height
    int bits = 24;                    // 32, 24, 8 or 4
    std::vector<Pixel> colour;        // 32 and 24 bits: size * size pixels, black where transparent
    std::vector<std::uint8_t> alpha;  // 32 bits: size * size opacities, 0 transparent .. 255 opaque
    IndexedImage indexed;             // 8 and 4 bits
    std::vector<bool> opaque;         // size * size; false is transparent (AND mask bit set)
};

std::vector<std::uint8_t> encodeIco(const std::vector<IconImage>& images);

}  // namespace skin
