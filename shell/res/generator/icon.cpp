#include "icon.h"

#include "canvas.h"
#include "expected.h"
#include "ico_writer.h"
#include "quantize.h"
#include "skin_colors.h"

#include <cmath>
#include <stdexcept>

namespace skin {

namespace {

struct IconDrawing {
    Canvas canvas;
    std::vector<double> coverage;  // share of each pixel inside the disc
};

IconDrawing drawIcon(int n)
{
    using namespace colors;
    const double s = n / 48.0;
    const Vec2 centre{n * 0.5, n * 0.5};
    const double r = n * 0.5 - 0.2;
    const Shape outer = circle(centre, r);

    Canvas c(n, n, kRim);
    // Chrome edge, thinner on the small sizes where a pixel is all it can get.
    const double edge = n >= 32 ? 2.6 * s : 1.0;
    c.fill(outer, linear(centre - Vec2{0, r}, {200, 200, 210}, centre + Vec2{0, r}, {40, 40, 46}));
    const Shape body = circle(centre, r - edge);
    c.fill(grown(body, 0.6), solid(kRim));
    c.fill(body, radial(centre - Vec2{r * 0.35, r * 0.4}, r * 1.5, {214, 60, 56}, {104, 12, 12}));
    if (n >= 32) {
        const Shape sheen = intersect(body, ellipse(centre - Vec2{0, r * 0.42}, r * 0.72, r * 0.45));
        c.fill(sheen, fading(solid(kWhite), centre - Vec2{0, r}, 0.45, centre, 0.0));
    }

    // The triangle: as large as the disc allows, nudged right so that it looks centred.
    const double h = n >= 32 ? r * 0.56 : r * 0.62;
    const Vec2 g = centre + Vec2{h * 0.18, 0.0};
    const Shape play = polygon({g + Vec2{-h * 0.62, -h}, g + Vec2{h * 0.95, 0.0}, g + Vec2{-h * 0.62, h}});
    c.fill(moved(grown(play, 0.5 * s), {0.7 * s + 0.2, 1.0 * s + 0.2}), solid({30, 0, 0}), 0.7);
    if (n >= 32) c.glow(play, kText, 3.0 * s, 0.3);
    c.fill(play, linear(g - Vec2{0, h}, kGlyphLit, g + Vec2{0, h}, {36, 190, 36}));

    IconDrawing out{std::move(c), {}};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            out.coverage.push_back(Canvas::coverage(outer, x, y));
    return out;
}

}  // namespace

OutputFile makeIcon()
{
    std::vector<IconImage> images;
    for (int n : kIconSizes) {
        const IconDrawing d = drawIcon(n);
        // The mask is one bit: half-covered edge pixels stay and are drawn part way towards a
        // middle grey, which sits well on light and dark desktops alike.
        std::vector<bool> opaque;
        std::vector<Pixel> colour;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double cov = d.coverage[static_cast<std::size_t>(y * n + x)];
                const bool keep = cov >= 0.5;
                opaque.push_back(keep);
                colour.push_back(keep ? toPixel(mix(Rgb{128, 128, 128}, d.canvas.at(x, y), cov)) : Pixel{});
            }
        }
        for (int bits : kIconDepths) {
            IconImage image;
            image.size = n;
            image.bits = bits;
            image.opaque = opaque;
            if (bits == 24)
                image.colour = colour;
            else
                image.indexed = quantize(n, n, colour, 1 << bits, opaque, Pixel{});  // entry 0: black
            images.push_back(std::move(image));
        }
    }
    return {kIconFile, encodeIco(images)};
}

OutputFile makeThemeIcon()
{
    // Drawn at its own size: the desktop shows it at 128 pixels and more, where an image scaled
    // up from 48 is soft. The edge fades with the disc's coverage instead of a one-bit mask.
    const int n = kThemeIconSize;
    const IconDrawing d = drawIcon(n);
    IconImage image;
    image.size = n;
    image.bits = 32;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double cov = d.coverage[static_cast<std::size_t>(y * n + x)];
            const auto a = static_cast<std::uint8_t>(std::lround(cov * 255.0));
            image.alpha.push_back(a);
            image.opaque.push_back(a != 0);
            image.colour.push_back(a != 0 ? toPixel(d.canvas.at(x, y)) : Pixel{});
        }
    }
    return {kThemeIconFile, encodeIco({image})};
}

}  // namespace skin
