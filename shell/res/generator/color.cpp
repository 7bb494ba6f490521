/*
 * Drawing colours become stored bytes here: each channel is clamped to 0..255, then rounded, 127.5
 * going to 128.
 */
#include "color.h"

#include <algorithm>
#include <cmath>

namespace skin {

Pixel toPixel(Rgb c)
{
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace skin
