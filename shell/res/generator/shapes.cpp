/*
 * Builds the distance functions that drawings are composed from. Each call returns a closure
 * holding its own copy of the parameters, so a shape outlives the arguments it was made from.
 * Combinations wrap other shapes and call them for each point, so a nested shape evaluates all its
 * parts every time.
 */
#include "shapes.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace skin {

Shape circle(Vec2 centre, double radius)
{
    return [=](Vec2 p) { return length(p - centre) - radius; };
}

Shape ellipse(Vec2 centre, double radiusX, double radiusY)
{
    // Scaling the distance of the normalised point by the smaller radius is exact on the axes
    // and a close bound elsewhere for the mild eccentricities drawn here.
    const double k = std::min(radiusX, radiusY);
    return [=](Vec2 p) {
        const Vec2 q{(p.x - centre.x) / radiusX, (p.y - centre.y) / radiusY};
        return (length(q) - 1.0) * k;
    };
}

Shape roundRect(Vec2 topLeft, Vec2 bottomRight, double radius)
{
    const Vec2 centre = (topLeft + bottomRight) * 0.5;
    const Vec2 half = (bottomRight - topLeft) * 0.5;
    // Capped at half the shorter side: a 10 by 4 box asked for radius 5 gets 2.
    const double r = std::min({radius, half.x, half.y});
    return [=](Vec2 p) {
        // Folding with abs leaves one corner to handle, measured from its arc's centre. Outside
        // that centre the length counts; inside, the nearer side does.
        const Vec2 d{std::abs(p.x - centre.x) - half.x + r, std::abs(p.y - centre.y) - half.y + r};
        const Vec2 outside{std::max(d.x, 0.0), std::max(d.y, 0.0)};
        return length(outside) + std::min(std::max(d.x, d.y), 0.0) - r;
    };
}

Shape box(Vec2 topLeft, Vec2 bottomRight)
{
    return roundRect(topLeft, bottomRight, 0.0);
}

Shape segment(Vec2 a, Vec2 b, double width)
{
    return [=](Vec2 p) {
        const Vec2 ab = b - a, ap = p - a;
        const double len2 = dot(ab, ab);
        // Clamping to the ends makes them round; when a equals b the stroke is a disc.
        const double t = len2 > 0.0 ? clamp01(dot(ap, ab) / len2) : 0.0;
        return length(ap - ab * t) - width * 0.5;
    };
}

Shape polygon(std::vector<Vec2> points)
{
    if (points.size() < 3) throw std::invalid_argument("a polygon needs three points");
    return [pts = std::move(points)](Vec2 p) {
        // Distance to the nearest edge, signed by the even-odd crossing rule.
        double best = dot(p - pts[0], p - pts[0]);
        bool inside = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vec2 e = pts[j] - pts[i], w = p - pts[i];
            // Neighbouring points, including last and first, must differ, since this divides by
            // the edge's squared length.
            const Vec2 nearest = w - e * clamp01(dot(w, e) / dot(e, e));
            best = std::min(best, dot(nearest, nearest));
            const bool up = p.y >= pts[i].y, down = p.y < pts[j].y;
            const bool crossesRight = cross(e, w) > 0.0;
            // One comparison includes equality and the other does not, so a vertex level with p is
            // not counted twice.
            if (up == down && (up ? crossesRight : !crossesRight)) inside = !inside;
        }
        const double d = std::sqrt(best);
        return inside ? -d : d;
    };
}

Shape ring(Vec2 centre, double radius, double width)
{
    return [=](Vec2 p) { return std::abs(length(p - centre) - radius) - width * 0.5; };
}

Shape wedge(Vec2 centre, double fromRadians, double toRadians)
{
    // Intersection of two half-planes through the centre.
    const Vec2 n1{std::sin(fromRadians), -std::cos(fromRadians)};
    const Vec2 n2{-std::sin(toRadians), std::cos(toRadians)};
    // From 0 to pi / 2 the normals are (0, -1) and (-1, 0), so offset (1, 1) gives -1, inside.
    return [=](Vec2 p) {
        const Vec2 d = p - centre;
        return std::max(dot(d, n1), dot(d, n2));
    };
}

Shape unite(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::min(a(p), b(p)); };
}

Shape intersect(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), b(p)); };
}

Shape subtract(Shape a, Shape b)
{
    // Negating b swaps its inside and outside.
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), -b(p)); };
}

Shape moved(Shape s, Vec2 offset)
{
    // The point is shifted back instead of the shape.
    return [s = std::move(s), offset](Vec2 p) { return s(p - offset); };
}

Shape grown(Shape s, double amount)
{
    // With amount 0.6, a point 0.5 outside reads -0.1 and is now inside.
    return [s = std::move(s), amount](Vec2 p) { return s(p) - amount; };
}

}  // namespace skin
