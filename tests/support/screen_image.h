#pragma once
// A screenshot as plain RGB pixels, read from the binary PPM that ImageMagick writes.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
    std::string describe() const;
    // "#rrggbb", as xsetroot takes it.
    std::string hex() const;
};

// Test messages show a colour as (r, g, b).
std::ostream& operator<<(std::ostream& out, Rgb c);

// The largest difference of one channel.
int colourDistance(Rgb a, Rgb b);

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

class ScreenImage {
public:
    // A P6 file with maxval 255; nothing when the bytes are not one.
    static std::optional<ScreenImage> fromPpm(std::string_view bytes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The pixel at (x, y); throws std::out_of_range outside the image.
    Rgb at(int x, int y) const;
    // How many pixels of `r` (clipped to the image) satisfy `test`.
    int count(const PixelRect& r, const std::function<bool(Rgb)>& test) const;
    // How many pixels of `r` (clipped to both images) differ between this image and `other`.
    int differingPixels(const ScreenImage& other, const PixelRect& r) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_rgb;  // rows top to bottom, 3 bytes a pixel
};

}  // namespace testsupport
