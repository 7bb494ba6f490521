#pragma once
// Shapes as signed distance functions in pixels: negative inside, positive outside. The
// combinations (union, intersection, difference) give a distance bound rather than the exact
// distance, which is all the coverage sampling in canvas.cpp needs.

#include "geometry.h"

#include <functional>
#include <vector>

namespace skin {

using Shape = std::function<double(Vec2)>;

Shape circle(Vec2 centre, double radius);
Shape ellipse(Vec2 centre, double radiusX, double radiusY);
// Axis-aligned box from `topLeft` to `bottomRight` with corners rounded by `radius`.
Shape roundRect(Vec2 topLeft, Vec2 bottomRight, double radius);
Shape box(Vec2 topLeft, Vec2 bottomRight);
// A stroke of width `width` from a to b with round ends.
Shape segment(Vec2 a, Vec2 b, double width);
// A closed polygon, either winding.
Shape polygon(std::vector<Vec2> points);
// The band of width `width` centred on the circle of `radius`.
Shape ring(Vec2 centre, double radius, double width);
// The infinite wedge from `centre` between the directions `fromRadians` and `toRadians`
// (clockwise on screen, span below pi).
Shape wedge(Vec2 centre, double fromRadians, double toRadians);

Shape unite(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape moved(Shape s, Vec2 offset);
// Grows the shape by `amount` pixels (shrinks it when negative).
Shape grown(Shape s, double amount);

}  // namespace skin
