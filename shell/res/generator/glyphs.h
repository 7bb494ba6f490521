#pragma once
// The symbols on the button faces, drawn around a centre point at a given scale (1 for the
// 25-pixel faces). A glyph is a few layers of one colour; `strength` dims a layer (the back of
// the folder, for instance).

#include "shapes.h"

#include <vector>

namespace skin {

enum class Glyph {
    Play,      // triangle
    Pause,     // two bars
    Open,      // folder
    Repeat,    // two circling arrows
    PlayList,  // bulleted list
    Longer,    // "1.33" over a long double arrow: the sound lasts 1.33 times as long (slower)
    Shorter,   // "0.8" over two arrows pointing at each other: it lasts 0.8 times as long (faster)
    Faster,    // double chevron to the right: the animation runs faster
    Slower,    // double chevron to the left: the animation runs slower
    Eject,     // triangle over a bar
    Stop,      // square: stop and rewind
    Close,     // cross
    Back,      // bar and two triangles to the left: skip back
    Forward,   // two triangles to the right and a bar: skip forward
};

struct GlyphLayer {
    Shape shape;
    double strength = 1.0;
};

std::vector<GlyphLayer> glyphLayers(Glyph glyph, Vec2 centre, double scale);

}  // namespace skin
