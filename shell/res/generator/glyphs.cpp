#include "glyphs.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace skin {

namespace {

// Helper that places points given in glyph units (scale 1, origin at the centre).
struct Frame {
    Vec2 centre;
    double scale;
    // Positions are scaled and shifted, lengths only scaled: around (13, 12) at scale 2, the unit
    // point (1, -1) lands on (15, 10).
    Vec2 at(double x, double y) const { return {centre.x + x * scale, centre.y + y * scale}; }
    double len(double v) const { return v * scale; }
};

// A triangle with its corners rounded by `round` glyph units.
Shape softTriangle(const Frame& f, Vec2 a, Vec2 b, Vec2 c, double round = 0.45)
{
    // Corners move towards the centroid by 1.6 * round, and growing by round gives back part of
    // that. For Play the tip goes from x = 5.6 to 4.88, then out to about 5.33. A corner on the
    // centroid would divide by zero.
    const Vec2 m = (a + b + c) * (1.0 / 3.0);
    auto in = [&](Vec2 p) {
        const Vec2 d = p - m;
        const double k = 1.0 - round / length(d) * 1.6;
        return m + d * k;
    };
    const Vec2 ia = in(a), ib = in(b), ic = in(c);
    return grown(polygon({f.at(ia.x, ia.y), f.at(ib.x, ib.y), f.at(ic.x, ic.y)}), f.len(round));
}

Shape bar(const Frame& f, double x0, double y0, double x1, double y1, double radius = 0.6)
{
    return roundRect(f.at(x0, y0), f.at(x1, y1), f.len(radius));
}

// Pixel characters of a bold face 7 rows high, '#' filled, placed with their top-left corner at
// (left, top) in glyph units.
using PixelRows = std::array<std::string_view, 7>;

Shape pixelChar(const Frame& f, double left, double top, const PixelRows& rows)
{
    Shape s = [](Vec2) { return 1e9; };
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t i = 0; i < rows[j].size(); ++i)
            if (rows[j][i] == '#') {
                const double x = left + static_cast<double>(i), y = top + static_cast<double>(j);
                s = unite(std::move(s), box(f.at(x, y), f.at(x + 1, y + 1)));
            }
    return s;
}

// A row of pixel characters one column apart, each as wide as its first row.
Shape pixelText(const Frame& f, double left, double top, std::initializer_list<const PixelRows*> chars)
{
    Shape s = [](Vec2) { return 1e9; };
    for (const PixelRows* c : chars) {
        s = unite(std::move(s), pixelChar(f, left, top, *c));
        left += static_cast<double>((*c)[0].size()) + 1.0;
    }
    return s;
}

constexpr PixelRows kDigit0{".###.", "##.##", "##.##", "##.##", "##.##", "##.##", ".###."};
constexpr PixelRows kDigit1{".##.", "###.", ".##.", ".##.", ".##.", ".##.", "####"};
constexpr PixelRows kDigit3{"####.", "...##", "...##", ".###.", "...##", "...##", "####."};
constexpr PixelRows kDigit8{".###.", "##.##", "##.##", ".###.", "##.##", "##.##", ".###."};
constexpr PixelRows kPoint{"..", "..", "..", "..", "..", "##", "##"};

// A head of an arrow along the x axis at height y: its tip at tipX, pointing the way of
// `direction` (+1 right, -1 left), 5 units high.
Shape arrowHead(const Frame& f, double tipX, double y, double direction)
{
    const double back = tipX - direction * 3.0;
    return polygon({f.at(tipX, y), f.at(back, y - 2.5), f.at(back, y + 2.5)});
}

// The sound's length: a long shaft with heads pointing outwards (drawn out, slower), or two short
// arrows pointing at each other (pressed together, faster).
Shape lengthSign(const Frame& f, bool longer, double y)
{
    if (longer)
        return unite(box(f.at(-6.0, y - 1.0), f.at(6.0, y + 1.0)),
                     unite(arrowHead(f, -9.0, y, -1.0), arrowHead(f, 9.0, y, 1.0)));
    return unite(unite(box(f.at(-8.0, y - 1.0), f.at(-4.0, y + 1.0)), arrowHead(f, -1.0, y, 1.0)),
                 unite(box(f.at(4.0, y - 1.0), f.at(8.0, y + 1.0)), arrowHead(f, 1.0, y, -1.0)));
}

Shape chevron(const Frame& f, double tipX, double direction, double width)
{
    // direction is 1 or -1: with tip -0.5 and direction 1 the arms start at x = -4.5, behind the
    // tip.
    const double back = tipX - direction * 4.0;
    return unite(segment(f.at(back, -4.2), f.at(tipX, 0.0), f.len(width)),
                 segment(f.at(tipX, 0.0), f.at(back, 4.2), f.len(width)));
}

std::vector<GlyphLayer> repeatArrows(const Frame& f)
{
    const double r = 5.0, w = 1.8;
    const double gap = 0.62;  // radians left open on each side for the arrow heads
    // Angles grow clockwise, so the cuts on the right and left leave a lower and an upper arc. At
    // radius 5 each opening is 2 * 0.62 * 5 = 6.2 units long.
    Shape arcs = subtract(ring(f.centre, f.len(r), f.len(w)),
                          unite(wedge(f.centre, -gap, gap), wedge(f.centre, kPi - gap, kPi + gap)));
    // Heads at the clockwise ends of the two arcs: pointing down on the right, up on the left.
    auto head = [&](double endAngle) {
        const Vec2 end{std::cos(endAngle) * r, std::sin(endAngle) * r};
        const Vec2 tangent{-std::sin(endAngle), std::cos(endAngle)};
        const Vec2 radial{std::cos(endAngle), std::sin(endAngle)};
        // The tip runs 3.6 units on along the tangent, while the base lies 0.3 behind the arc's
        // end so that head and arc overlap.
        const Vec2 tip = end + tangent * 3.6;
        const Vec2 b1 = end + radial * 3.1 - tangent * 0.3, b2 = end - radial * 3.1 - tangent * 0.3;
        return polygon({f.at(tip.x, tip.y), f.at(b1.x, b1.y), f.at(b2.x, b2.y)});
    };
    Shape all = unite(arcs, unite(head(-gap), head(kPi - gap)));
    return {{all, 1.0}};
}

}  // namespace

std::vector<GlyphLayer> glyphLayers(Glyph glyph, Vec2 centre, double scale)
{
    const Frame f{centre, scale};
    switch (glyph) {
    case Glyph::Play: return {{softTriangle(f, {-3.6, -5.6}, {5.6, 0.0}, {-3.6, 5.6}), 1.0}};
    case Glyph::Pause: return {{unite(bar(f, -4.5, -5.0, -1.5, 5.0), bar(f, 1.5, -5.0, 4.5, 5.0)), 1.0}};
    case Glyph::Stop: return {{bar(f, -4.5, -4.5, 4.5, 4.5, 1.0), 1.0}};
    case Glyph::Open: {
        // The back of the folder with its tab, dimmer; the front flap tilted open, bright.
        Shape back = unite(bar(f, -6.5, -3.5, 5.5, 5.0, 0.8), bar(f, -6.5, -5.0, -1.5, -2.5, 0.8));
        Shape front = polygon({f.at(-6.5, 5.0), f.at(-4.3, -0.8), f.at(7.0, -0.8), f.at(5.0, 5.0)});
        return {{back, 0.55}, {grown(front, f.len(0.2)), 1.0}};
    }
    case Glyph::Repeat: return repeatArrows(f);
    case Glyph::PlayList: {
        Shape s = [](Vec2) { return 1e9; };
        for (double y : {-4.0, 0.0, 4.0}) {
            s = unite(std::move(s), bar(f, -6.0, y - 1.0, -4.0, y + 1.0, 0.3));
            s = unite(std::move(s), bar(f, -2.5, y - 1.0, 6.0, y + 1.0, 0.3));
        }
        return {{s, 1.0}};
    }
    case Glyph::Longer:
    case Glyph::Shorter: {
        // Whole-pixel characters: drawn around 13, 12 (see buttons.cpp) their edges fall on pixel
        // edges. The factor on top, the sign of the length under it.
        const bool slower = glyph == Glyph::Longer;
        Shape factor = slower ? pixelText(f, -10.0, -7.0, {&kDigit1, &kPoint, &kDigit3, &kDigit3})
                              : pixelText(f, -7.0, -7.0, {&kDigit0, &kPoint, &kDigit8});
        return {{unite(factor, lengthSign(f, slower, 4.5)), 1.0}};
    }
    case Glyph::Faster: return {{unite(chevron(f, -0.5, 1.0, 1.9), chevron(f, 4.5, 1.0, 1.9)), 1.0}};
    case Glyph::Slower: return {{unite(chevron(f, 0.5, -1.0, 1.9), chevron(f, -4.5, -1.0, 1.9)), 1.0}};
    case Glyph::Eject:
        return {{unite(softTriangle(f, {-5.5, 1.0}, {0.0, -5.2}, {5.5, 1.0}), bar(f, -5.5, 2.6, 5.5, 4.8, 0.5)), 1.0}};
    case Glyph::Close:
        return {{unite(segment(f.at(-4.0, -4.0), f.at(4.0, 4.0), f.len(2.3)),
                       segment(f.at(4.0, -4.0), f.at(-4.0, 4.0), f.len(2.3))),
                 1.0}};
    case Glyph::Back: {
        Shape s = bar(f, -6.5, -4.5, -4.7, 4.5, 0.3);
        s = unite(s, softTriangle(f, {-4.6, 0.0}, {0.6, -4.5}, {0.6, 4.5}, 0.3));
        s = unite(s, softTriangle(f, {0.6, 0.0}, {5.8, -4.5}, {5.8, 4.5}, 0.3));
        return {{s, 1.0}};
    }
    case Glyph::Forward: {
        Shape s = bar(f, 4.7, -4.5, 6.5, 4.5, 0.3);
        s = unite(s, softTriangle(f, {4.6, 0.0}, {-0.6, -4.5}, {-0.6, 4.5}, 0.3));
        s = unite(s, softTriangle(f, {-0.6, 0.0}, {-5.8, -4.5}, {-5.8, 4.5}, 0.3));
        return {{s, 1.0}};
    }
    }
    return {};
}

}  // namespace skin
