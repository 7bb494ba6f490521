#include "buttons.h"

#include "bmp_writer.h"
#include "button_face.h"
#include "quantize.h"

#include <string>

namespace skin {

namespace {

struct ButtonDesign {
    const char* caption;  // upper case, as the resource names are
    Glyph glyph;
    Vec2 glyphOffset;  // optical centring of lopsided glyphs
};

const ButtonDesign kDesigns[] = {
    {"PAUSE", Glyph::Pause, {0.0, 0.0}},     {"OPEN", Glyph::Open, {0.0, 0.0}},
    {"REPEAT", Glyph::Repeat, {0.0, 0.0}},   {"PL", Glyph::PlayList, {0.0, 0.0}},
    {"SI", Glyph::Longer, {0.5, 0.0}},       {"SD", Glyph::Shorter, {0.5, 0.0}},
    {"NEXT", Glyph::Faster, {0.0, 0.0}},     {"PREVIUS", Glyph::Slower, {0.0, 0.0}},
    {"EJECT", Glyph::Eject, {0.0, 0.0}},     {"X", Glyph::Close, {0.0, 0.0}},
    {"C", Glyph::Stop, {0.0, 0.0}},          {"BACK", Glyph::Back, {0.0, 0.0}},
    {"FORWARD", Glyph::Forward, {0.0, 0.0}},
};

// Normal faces are 25 x 24, pressed ones 25 x 25. The button takes the size of its normal face,
// so only the top 24 rows of a pressed face are seen: the face sits there in both, and the
// pressed bitmap's last row is window background.
FaceLayout roundedLayout(int height, Vec2 glyphOffset)
{
    FaceLayout l;
    l.width = 25;
    l.height = height;
    l.topLeft = {0.0, 0.0};
    l.bottomRight = {25.0, 24.0};
    l.shape = FaceShape::Rounded;
    l.glyphOffset = glyphOffset;
    return l;
}

// Play is round. Its normal face is 25 x 25 and its pressed face 25 x 23, which is a smaller
// disc: pressed, the button seems to sink. The triangle sits a little right of centre so that it
// looks centred.
FaceLayout playLayout(int size, int height)
{
    FaceLayout l;
    l.width = size;
    l.height = height;
    const double d = std::min(size, height);
    l.topLeft = {(size - d) * 0.5, 0.0};
    l.bottomRight = {(size + d) * 0.5, d};
    l.shape = FaceShape::Round;
    l.glyphOffset = {0.9, 0.0};
    return l;
}

std::vector<std::uint8_t> encode(const Canvas& c, int bits)
{
    if (bits == 24) return encodeBmp24(c.width(), c.height(), c.pixels());
    return encodeBmp8(quantize(c.width(), c.height(), c.pixels(), 256));
}

}  // namespace

std::vector<OutputFile> makeButtonBitmaps()
{
    std::vector<OutputFile> out;
    auto add = [&](const std::string& name, const Canvas& c, int bits) {
        out.push_back({name + ".bmp", encode(c, bits)});
    };

    add("PLAYU", drawButtonFace(playLayout(25, 25), FaceState::Normal, Glyph::Play), 8);
    add("PLAYD", drawButtonFace(playLayout(25, 23), FaceState::Pressed, Glyph::Play), 8);
    // Play is never disabled by the window; its disabled face is kept at the size it has always
    // had, drawn as a large grey Play button.
    FaceLayout big = playLayout(64, 64);
    big.topLeft = {0.5, 0.5};
    big.bottomRight = {63.5, 63.5};
    add("PLAYX", drawButtonFace(big, FaceState::Disabled, Glyph::Play), 8);

    for (const ButtonDesign& d : kDesigns) {
        add(std::string(d.caption) + "U", drawButtonFace(roundedLayout(24, d.glyphOffset), FaceState::Normal, d.glyph),
            24);
        add(std::string(d.caption) + "D", drawButtonFace(roundedLayout(25, d.glyphOffset), FaceState::Pressed, d.glyph),
            24);
    }
    return out;
}

}  // namespace skin
