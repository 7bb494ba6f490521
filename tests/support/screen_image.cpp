/*
 * Turns a binary PPM held in memory into a flat array of bytes and answers questions about its
 * pixels. fromPpm reads the header number by number through one shared index, then copies the
 * pixel bytes behind it. The counting methods clip their rectangle first and then read through the
 * bounds-checked at(), so a rectangle that reaches past an edge does not make them throw.
 */
#include "tests/support/screen_image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace testsupport {

std::string Rgb::describe() const
{
    return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
}

std::string Rgb::hex() const
{
    // Eight bytes hold '#', six digits and the terminating zero. The masks keep each channel to
    // two digits: Rgb{255, 128, 0} gives #ff8000.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
    return buf;
}

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << c.describe();
}

int colourDistance(Rgb a, Rgb b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

namespace {

// Reads the next header number of a PPM, skipping blanks and comments.
std::optional<int> headerNumber(std::string_view bytes, std::size_t& i)
{
    for (;;) {
        while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
            ++i;
        if (i < bytes.size() && bytes[i] == '#') {
            while (i < bytes.size() && bytes[i] != '\n')
                ++i;
            continue;
        }
        break;
    }
    long v = 0;
    const std::size_t start = i;
    // Stops once v reaches a million, so the result is at most 9,999,999 and fits an int.
    while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) && v < 1'000'000)
        v = v * 10 + (bytes[i++] - '0');
    if (i == start) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::optional<ScreenImage> ScreenImage::fromPpm(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return std::nullopt;
    std::size_t i = 2;
    const auto w = headerNumber(bytes, i);
    const auto h = headerNumber(bytes, i);
    const auto maxval = headerNumber(bytes, i);
    // With maxval 255 a channel is one byte, which the size computed below relies on.
    if (!w || !h || !maxval || *w <= 0 || *h <= 0 || *maxval != 255) return std::nullopt;
    ++i;  // the one blank after maxval
    const std::size_t size = static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h) * 3;
    // The first test keeps the unsigned subtraction from wrapping when the data ends right at
    // maxval. Bytes after the pixels are ignored.
    if (i > bytes.size() || bytes.size() - i < size) return std::nullopt;
    ScreenImage image;
    image.m_width = *w;
    image.m_height = *h;
    image.m_rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(i + size));
    return image;
}

Rgb ScreenImage::at(int x, int y) const
{
    if (!contains(x, y))
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the image");
    // In an image 4 pixels wide, (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const std::size_t o =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
    return Rgb{m_rgb[o], m_rgb[o + 1], m_rgb[o + 2]};
}

int ScreenImage::count(const PixelRect& r, const std::function<bool(Rgb)>& test) const
{
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(m_height, r.bottom); ++y) {
        for (int x = std::max(0, r.left); x < std::min(m_width, r.right); ++x) {
            if (test(at(x, y))) ++n;
        }
    }
    return n;
}

int ScreenImage::differingPixels(const ScreenImage& other, const PixelRect& r) const
{
    int n = 0;
    // Only the overlap of both images is compared, so a difference in size alone counts nothing.
    for (int y = std::max(0, r.top); y < std::min({m_height, other.m_height, r.bottom}); ++y) {
        for (int x = std::max(0, r.left); x < std::min({m_width, other.m_width, r.right}); ++x) {
            if (at(x, y) != other.at(x, y)) ++n;
        }
    }
    return n;
}

}  // namespace testsupport
