#pragma once
// Colours in 8-bit sRGB units held as doubles while drawing, so that blending does not round.

#include <cstdint>

namespace skin {

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

struct Rgba {
    Rgb c;
    double a = 1.0;  // 0 transparent .. 1 opaque
};

inline Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb scaled(Rgb a, double s)
{
    return {a.r * s, a.g * s, a.b * s};
}

// Grey of the same luma, for the disabled face.
inline Rgb greyed(Rgb a)
{
    const double y = 0.299 * a.r + 0.587 * a.g + 0.114 * a.b;
    return {y, y, y};
}

// The stored form: 8 bits per channel.
struct Pixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel toPixel(Rgb c);

}  // namespace skin
