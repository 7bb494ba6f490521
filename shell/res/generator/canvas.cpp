/*
 * Shapes are composited onto an RGB raster one pixel at a time. A Shape gives a signed distance,
 * negative inside, which fill turns into a coverage and glow into a falloff; a Paint gives the
 * colour at a point. Both weights end in blend, which mixes into the stored doubles, so later
 * calls cover earlier ones and the order of drawing matters. Rounding to bytes waits until pixels.
 */
#include "canvas.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace skin {

Paint solid(Rgb colour, double alpha)
{
    return [=](Vec2) { return Rgba{colour, alpha}; };
}

Paint linearStops(Vec2 from, Vec2 to, std::vector<std::pair<double, Rgb>> stops, double alpha)
{
    if (stops.empty()) throw std::invalid_argument("a gradient needs a stop");
    const Vec2 axis = to - from;
    const double len2 = dot(axis, axis);
    return [=, stops = std::move(stops)](Vec2 p) {
        // The point is projected on the axis: from (0, 0) to (0, 10), the point (3, 2.5) gets
        // 0.25. A zero-length axis gives 0 instead of a division by zero.
        const double t = len2 > 0.0 ? dot(p - from, axis) / len2 : 0.0;
        if (t <= stops.front().first) return Rgba{stops.front().second, alpha};
        // Two stops at one position make a hard edge: t equal to it takes the earlier colour, and
        // a larger t starts from the later one.
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].first) {
                const double span = stops[i].first - stops[i - 1].first;
                const double local = span > 0.0 ? (t - stops[i - 1].first) / span : 1.0;
                return Rgba{mix(stops[i - 1].second, stops[i].second, local), alpha};
            }
        }
        return Rgba{stops.back().second, alpha};
    };
}

Paint linear(Vec2 from, Rgb fromColour, Vec2 to, Rgb toColour, double alpha)
{
    return linearStops(from, to, {{0.0, fromColour}, {1.0, toColour}}, alpha);
}

Paint radial(Vec2 centre, double radius, Rgb centreColour, Rgb edgeColour, double alpha)
{
    // radius is a divisor and has to be positive.
    return [=](Vec2 p) { return Rgba{mix(centreColour, edgeColour, clamp01(length(p - centre) / radius)), alpha}; };
}

Paint fading(Paint paint, Vec2 from, double fromAlpha, Vec2 to, double toAlpha)
{
    const Vec2 axis = to - from;
    const double len2 = dot(axis, axis);
    return [=, paint = std::move(paint)](Vec2 p) {
        Rgba c = paint(p);
        const double t = len2 > 0.0 ? clamp01(dot(p - from, axis) / len2) : 0.0;
        // The paint's own alpha is scaled, not replaced: running from 1 to 0.2, the factor halfway
        // is 0.6.
        c.a *= fromAlpha + (toAlpha - fromAlpha) * t;
        return c;
    };
}

Canvas::Canvas(int width, int height, Rgb background) : m_width(width), m_height(height)
{
    // Tested before the casts below, where a negative size would turn into a huge unsigned one.
    if (width <= 0 || height <= 0) throw std::invalid_argument("a canvas needs a positive size");
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
}

std::size_t Canvas::index(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the canvas");
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
}

double Canvas::coverage(const Shape& shape, int x, int y)
{
    // Every distance used here is a lower bound of the true one, so a centre further than a
    // pixel's half-diagonal (plus a sub-sample's margin) from the edge is wholly in or out.
    const double centre = shape({x + 0.5, y + 0.5});
    // The half-diagonal is 0.707 and half a sub-sample 0.125, together 0.832, so beyond 0.85 the
    // 16 samples can be skipped.
    if (centre > 0.85) return 0.0;
    if (centre < -0.85) return 1.0;
    constexpr int kSamples = 4;
    constexpr double kStep = 1.0 / kSamples;
    double sum = 0.0;
    for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
            const double d = shape({x + (i + 0.5) * kStep, y + (j + 0.5) * kStep});
            // Each sample stands for a sub-pixel: a linear ramp across its width.
            sum += clamp01(0.5 - d / kStep);
        }
    }
    return sum / (kSamples * kSamples);
}

void Canvas::blend(int x, int y, Rgba colour, double weight)
{
    const double a = clamp01(colour.a * weight);
    if (a <= 0.0) return;
    Rgb& p = m_pixels[index(x, y)];
    p = mix(p, colour.c, a);
}

void Canvas::fill(const Shape& shape, const Paint& paint, double opacity)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const double cov = coverage(shape, x, y);
            // The paint is sampled once, at the pixel's centre; only the edge is supersampled.
            if (cov > 0.0) blend(x, y, paint({x + 0.5, y + 0.5}), cov * opacity);
        }
    }
}

void Canvas::glow(const Shape& shape, Rgb colour, double radius, double strength)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const double d = shape({x + 0.5, y + 0.5});
            if (d >= radius) continue;
            // Negative distances become 0, so the inside is tinted at full strength too. With
            // radius 4, a point 2 pixels out gets half.
            const double falloff = 1.0 - smoothstep(0.0, radius, std::max(d, 0.0));
            blend(x, y, Rgba{colour, strength}, falloff);
        }
    }
}

void Canvas::drawOnto(Canvas& target, int x, int y) const
{
    for (int j = 0; j < m_height; ++j) {
        for (int i = 0; i < m_width; ++i) {
            const int tx = x + i, ty = y + j;
            // set throws outside the target, so clipping comes first; x and y may be negative.
            if (tx >= 0 && ty >= 0 && tx < target.m_width && ty < target.m_height) target.set(tx, ty, at(i, j));
        }
    }
}

std::vector<Pixel> Canvas::pixels() const
{
    std::vector<Pixel> out;
    out.reserve(m_pixels.size());
    for (const Rgb& c : m_pixels)
        out.push_back(toPixel(c));
    return out;
}

}  // namespace skin
