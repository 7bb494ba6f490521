#pragma once
// A picture being drawn: an RGB raster that shapes are composited onto with anti-aliased edges.

#include "color.h"
#include "shapes.h"

#include <functional>
#include <vector>

namespace skin {

// The colour (and opacity) a fill puts at each point.
using Paint = std::function<Rgba(Vec2)>;

Paint solid(Rgb colour, double alpha = 1.0);
// Colour running from `fromColour` at `from` to `toColour` at `to`, constant beyond both ends.
Paint linear(Vec2 from, Rgb fromColour, Vec2 to, Rgb toColour, double alpha = 1.0);
// Several stops along the same line; `stops` holds (position 0..1, colour) in rising order.
Paint linearStops(Vec2 from, Vec2 to, std::vector<std::pair<double, Rgb>> stops, double alpha = 1.0);
// Colour from `centreColour` at `centre` to `edgeColour` at `radius` and beyond.
Paint radial(Vec2 centre, double radius, Rgb centreColour, Rgb edgeColour, double alpha = 1.0);
// Opacity of `paint` multiplied along a line: `fromAlpha` at `from` to `toAlpha` at `to`.
Paint fading(Paint paint, Vec2 from, double fromAlpha, Vec2 to, double toAlpha);

class Canvas {
public:
    Canvas(int width, int height, Rgb background);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb at(int x, int y) const { return m_pixels[index(x, y)]; }
    void set(int x, int y, Rgb c) { m_pixels[index(x, y)] = c; }

    // Share of pixel (x, y) inside `shape`, 0..1, from 4 x 4 samples per pixel.
    static double coverage(const Shape& shape, int x, int y);

    // Composites `paint` over the pixels inside `shape`, edges weighted by their coverage.
    void fill(const Shape& shape, const Paint& paint, double opacity = 1.0);
    // A soft halo around `shape`: `strength` at its edge, fading to nothing `radius` pixels out.
    void glow(const Shape& shape, Rgb colour, double radius, double strength);
    // Copies this canvas onto `target` with its top-left corner at (x, y), clipped.
    void drawOnto(Canvas& target, int x, int y) const;

    std::vector<Pixel> pixels() const;

private:
    std::size_t index(int x, int y) const;
    void blend(int x, int y, Rgba colour, double weight);

    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;  // rows top to bottom
};

}  // namespace skin
