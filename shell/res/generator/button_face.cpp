/*
 * Paints a button face from back to front on a canvas filled with the window colour: rim, bevel,
 * body, then inner shadow or gloss, and the glyph last. The state picks a set of tones and the
 * layout gives outline and scale, so one drawing routine serves all the states and both shapes.
 */
#include "button_face.h"

#include "skin_colors.h"

namespace skin {

namespace {

// Sizes below are for a 25-pixel face and scale with the face's size.
constexpr double kDesignSize = 25.0;
constexpr double kCornerRadius = 6.0;

// The corner radius shrinks with the inset so that nested outlines stay parallel: insets 0, 1 and
// 2 give radii 6, 5 and 4, and never less than 1.
Shape faceOutline(const FaceLayout& l, double inset)
{
    if (l.shape == FaceShape::Round) {
        const Vec2 c = (l.topLeft + l.bottomRight) * 0.5;
        const double r = std::min(l.bottomRight.x - l.topLeft.x, l.bottomRight.y - l.topLeft.y) * 0.5;
        return circle(c, r - inset);
    }
    const Vec2 d{inset, inset};
    return roundRect(l.topLeft + d, l.bottomRight - d, std::max(kCornerRadius - inset, 1.0));
}

// Body stops run from 0.0 at the top of the face to 1.0 at the bottom. A gloss or glow of 0 skips
// that pass.
struct Tones {
    Rgb bevelTop, bevelBottom;
    std::vector<std::pair<double, Rgb>> body;
    double gloss;
    Rgb glyphTop, glyphBottom;
    double glow;
    Rgb glyphShadow;
};

// Pressed has its bevel dark above and light below, the reverse of the other states, which makes
// the face look sunk.
Tones tonesFor(FaceState state)
{
    using namespace colors;
    switch (state) {
    case FaceState::Pressed:
        return {{10, 10, 12}, {110, 112, 122}, {{0.0, {6, 6, 8}}, {0.6, {18, 18, 22}}, {1.0, {36, 37, 42}}},
                0.0,          kGlyphLit,       kGlyph,
                0.45,         kGlyphShadow};
    case FaceState::Disabled:
        return {{150, 150, 150},
                {52, 52, 52},
                {{0.0, {104, 104, 104}}, {0.46, {78, 78, 78}}, {0.54, {66, 66, 66}}, {1.0, {80, 80, 80}}},
                0.18,
                {138, 138, 138},
                {118, 118, 118},
                0.0,
                {34, 34, 34}};
    case FaceState::Normal: break;
    }
    return {kChromeLight,
            {34, 34, 40},
            {{0.0, {112, 114, 124}}, {0.46, kChromeMid}, {0.54, kChromeDark}, {1.0, {58, 59, 67}}},
            0.32,
            kGlyphLit,
            kGlyph,
            0.22,
            kGlyphShadow};
}

}  // namespace

Canvas drawButtonFace(const FaceLayout& l, FaceState state, Glyph glyph)
{
    // The added 1.0 lets the usual 25 x 24 face count as full size: min(25, 24 + 1) / 25 = 1. A
    // 23-pixel disc gives 23 / 25 = 0.92.
    const double s = std::min(l.bottomRight.x - l.topLeft.x, l.bottomRight.y - l.topLeft.y + 1.0) / kDesignSize;
    const Tones t = tonesFor(state);
    const Vec2 top{0.0, l.topLeft.y}, bottom{0.0, l.bottomRight.y};

    Canvas c(l.width, l.height, colors::kWindow);
    // Dark rim against the red, then a one-pixel bevel ring, then the body.
    c.fill(faceOutline(l, 0.0), solid(colors::kRim));
    c.fill(faceOutline(l, 1.0 * s), linear(top, t.bevelTop, bottom, t.bevelBottom));
    // Each fill covers the middle of the one before, so only a ring of it stays visible; the order
    // cannot change.
    const Shape body = faceOutline(l, 2.0 * s);
    c.fill(body, linearStops(top, bottom, t.body));

    if (state == FaceState::Pressed) {
        // Inner shadow along the top and left edges of the sunken body.
        c.fill(subtract(body, moved(body, {1.2 * s, 1.6 * s})), solid(colors::kBlack), 0.8);
    }
    if (t.gloss > 0.0) {
        // Highlight over the upper half, strongest at the top edge.
        const Vec2 centre = (l.topLeft + l.bottomRight) * 0.5;
        const double w = (l.bottomRight.x - l.topLeft.x) * 0.5, h = (l.bottomRight.y - l.topLeft.y) * 0.5;
        // Clipping to a slightly shrunken body keeps the highlight off the bevel.
        const Shape sheen =
            intersect(grown(body, -0.5 * s), ellipse({centre.x, l.topLeft.y + h * 0.42}, w * 0.86, h * 0.5));
        c.fill(sheen, fading(solid(colors::kWhite), {0.0, l.topLeft.y}, t.gloss, {0.0, centre.y}, 0.02));
    }

    Vec2 glyphCentre = (l.topLeft + l.bottomRight) * 0.5 + l.glyphOffset * s;
    // Not scaled by s: the shift is one whole pixel at any face size.
    if (state == FaceState::Pressed) glyphCentre = glyphCentre + Vec2{1.0, 1.0};
    const auto layers = glyphLayers(glyph, glyphCentre, s);
    // Shadows of all layers come first, in a loop of their own, so that no layer's shadow falls on
    // another layer's finished shape.
    for (const GlyphLayer& layer : layers)
        c.fill(moved(layer.shape, {0.6 * s, 0.9 * s}), solid(t.glyphShadow), 0.75 * layer.strength);
    if (t.glow > 0.0)
        for (const GlyphLayer& layer : layers)
            c.glow(intersect(layer.shape, body), t.glyphBottom, 2.2 * s, t.glow * layer.strength);
    // All layers share one gradient across 12 design units around the centre, so the colour runs
    // evenly through the whole glyph.
    const Vec2 glyphTop = glyphCentre - Vec2{0.0, 6.0 * s}, glyphBottom = glyphCentre + Vec2{0.0, 6.0 * s};
    for (const GlyphLayer& layer : layers)
        c.fill(layer.shape, linear(glyphTop, t.glyphTop, glyphBottom, t.glyphBottom), layer.strength);
    return c;
}

}  // namespace skin
