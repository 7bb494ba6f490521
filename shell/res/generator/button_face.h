#pragma once
// One button image: a dark chrome face with a bevel on the window's red, and a green glyph.

#include "canvas.h"
#include "glyphs.h"

namespace skin {

enum class FaceState {
    Normal,    // raised, glossy
    Pressed,   // sunk: bevel inverted, darker, glyph one pixel down and right and lit
    Disabled,  // raised but grey, glyph dimmed
};

enum class FaceShape {
    Rounded,  // rounded rectangle
    Round,    // circle
};

struct FaceLayout {
    int width = 25;  // bitmap size
    int height = 24;
    Vec2 topLeft{0.0, 0.0};  // the face inside the bitmap; the rest is window background
    Vec2 bottomRight{25.0, 24.0};
    FaceShape shape = FaceShape::Rounded;
    Vec2 glyphOffset{0.0, 0.0};  // from the face's centre, before the pressed shift
};

Canvas drawButtonFace(const FaceLayout& layout, FaceState state, Glyph glyph);

}  // namespace skin
