#pragma once
// Reduction of a true-colour picture to a palette, for the 8- and 4-bit images.

#include "color.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace skin {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Pixel> palette;         // at most 2^bits entries
    std::vector<std::uint8_t> indices;  // rows top to bottom
};

// Median cut over the colours of `pixels` (those whose `keep` entry is true, or all when `keep`
// is empty) into at most `colours` entries, then each pixel mapped to its nearest entry. When
// `reserved` is given it becomes entry 0 and every pixel left out by `keep` takes it. The result
// depends only on the input.
IndexedImage quantize(int width, int height, const std::vector<Pixel>& pixels, int colours,
                      const std::vector<bool>& keep = {}, std::optional<Pixel> reserved = std::nullopt);

}  // namespace skin
