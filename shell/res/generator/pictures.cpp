#include "pictures.h"

#include "bmp_writer.h"
#include "canvas.h"
#include "skin_colors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace skin {

namespace {

constexpr double kDiscRadius = 39.0;
constexpr double kLabelRadius = 15.0;
constexpr int kFrames = static_cast<int>(kPictureSequence.size());

// Waves: three arcs per side, kWaveSpacing apart, between kWaveInner and kWaveInner + 3 spacings.
// Each frame moves them 4/11 of a spacing outwards, so after eleven frames the pattern is back
// where it started, and a step (under half a spacing) never reads as moving inwards.
constexpr double kWaveInner = 41.0;
constexpr double kWaveSpacing = 6.5;
constexpr int kWaveCount = 3;
constexpr double kWaveStepPerFrame = kWaveSpacing * 4.0 / kFrames;
constexpr double kWaveHalfAngle = 40.0 * kPi / 180.0;

// The record turns one eleventh of a turn per frame, clockwise.
constexpr double kTurnPerFrame = 2.0 * kPi / kFrames;

void drawWaves(Canvas& c, Vec2 centre, int frame)
{
    const double span = kWaveSpacing * kWaveCount;
    for (int i = 0; i < kWaveCount; ++i) {
        const double r = kWaveInner + std::fmod(i * kWaveSpacing + frame * kWaveStepPerFrame, span);
        // Brightest mid-way, fading in near the record and out at the edge.
        const double life = (r - kWaveInner) / span;
        const double strength = std::pow(std::sin(kPi * life), 0.8);
        for (double side : {0.0, kPi}) {
            const Shape arc =
                intersect(ring(centre, r, 2.2), wedge(centre, side - kWaveHalfAngle, side + kWaveHalfAngle));
            Paint paint = [=](Vec2 p) {
                const Vec2 d = p - centre;
                double off = std::atan2(d.y, d.x) - side;
                off = std::remainder(off, 2.0 * kPi);
                const double ends = 1.0 - smoothstep(kWaveHalfAngle * 0.45, kWaveHalfAngle, std::abs(off));
                return Rgba{colors::kGlyphLit, strength * ends};
            };
            c.glow(arc, colors::kText, 2.5, 0.25 * strength);
            c.fill(arc, paint);
        }
    }
}

void drawRecord(Canvas& c, Vec2 centre, int frame)
{
    using namespace colors;
    const double turn = -kPi / 2.0 + frame * kTurnPerFrame;

    // Shadow on the window, then the vinyl with faint grooves.
    c.glow(circle(centre + Vec2{2.0, 3.0}, kDiscRadius - 1.0), kBlack, 4.0, 0.4);
    const Shape disc = circle(centre, kDiscRadius);
    c.fill(disc, radial(centre, kDiscRadius, {34, 30, 34}, {12, 10, 12}));
    for (double r = kLabelRadius + 3.0; r < kDiscRadius - 1.5; r += 2.25)
        c.fill(ring(centre, r, 0.7), solid({90, 88, 96}), 0.16);
    // A wider band between two tracks: it turns with the record.
    c.fill(intersect(ring(centre, 28.0, 1.6), wedge(centre, turn - 1.1, turn + 1.1)), solid({110, 108, 118}), 0.35);

    // The light on it stays put: two soft opposite sheens, upper left and lower right.
    const Shape grooves = subtract(disc, circle(centre, kLabelRadius + 1.0));
    for (double width : {0.42, 0.26, 0.12}) {
        for (double at : {-2.3, -2.3 + kPi}) {
            c.fill(intersect(grooves, wedge(centre, at - width, at + width)), solid(kWhite), 0.07);
        }
    }
    c.fill(ring(centre, kDiscRadius - 0.7, 1.2),
           linear(centre - Vec2{0, kDiscRadius}, {170, 170, 180}, centre + Vec2{0, kDiscRadius}, {50, 50, 56}), 0.8);

    // Label: two greens split across a diameter, and the player's red triangle, all turning.
    const Shape label = circle(centre, kLabelRadius);
    c.fill(label, radial(centre - Vec2{4, 5}, kLabelRadius * 1.6, {120, 240, 110}, {40, 170, 40}));
    const Shape half = intersect(label, wedge(centre, turn + kPi / 2.0, turn + kPi * 1.5 - 1e-6));
    c.fill(half, solid({18, 110, 24}), 0.55);
    c.fill(ring(centre, kLabelRadius - 0.5, 1.0), solid({20, 80, 20}), 0.8);
    const Vec2 tip = polar(centre, 12.0, turn);
    const Vec2 b1 = polar(centre, 5.0, turn - 0.75), b2 = polar(centre, 5.0, turn + 0.75);
    c.fill(polygon({tip, b1, b2}), solid(kWindow));

    // Spindle hole.
    c.fill(circle(centre, 2.4), solid({30, 12, 12}));
    c.fill(circle(centre - Vec2{0.6, 0.7}, 0.9), solid({200, 200, 200}), 0.5);
}

Canvas drawPicture(int width, int height, int frame)
{
    if (width < kFigureWidth || height < kFigureHeight) throw std::invalid_argument("picture smaller than the figure");
    // Drawn once at the common size, then placed at the bottom-right of the picture.
    Canvas figure(kFigureWidth, kFigureHeight, colors::kWindow);
    const Vec2 centre{kFigureWidth * 0.5, kFigureHeight * 0.5};
    drawWaves(figure, centre, frame);
    drawRecord(figure, centre, frame);
    // The pictures differ in size, so whatever is left of the figure's area must be exactly the
    // window's colour, or the edge of a picture would show when the next one replaces it.
    const Pixel window = toPixel(colors::kWindow);
    for (int x = 0; x < kFigureWidth; ++x)
        for (int y : {0, kFigureHeight - 1})
            if (toPixel(figure.at(x, y)) != window) throw std::logic_error("the figure reaches the edge of its area");
    for (int y = 0; y < kFigureHeight; ++y)
        for (int x : {0, kFigureWidth - 1})
            if (toPixel(figure.at(x, y)) != window) throw std::logic_error("the figure reaches the edge of its area");
    Canvas picture(width, height, colors::kWindow);
    figure.drawOnto(picture, width - kFigureWidth, height - kFigureHeight);
    return picture;
}

}  // namespace

std::vector<OutputFile> makePictures(const std::vector<PictureSize>& sizes)
{
    std::vector<OutputFile> out;
    for (int frame = 0; frame < kFrames; ++frame) {
        const int id = kPictureSequence[static_cast<std::size_t>(frame)];
        const auto it = std::find_if(sizes.begin(), sizes.end(), [id](const PictureSize& s) { return s.id == id; });
        if (it == sizes.end()) throw std::invalid_argument("no size for picture " + std::to_string(id));
        const Canvas c = drawPicture(it->width, it->height, frame);
        out.push_back({"pic" + std::to_string(id) + ".bmp", encodeBmp24(c.width(), c.height(), c.pixels())});
    }
    return out;
}

}  // namespace skin
