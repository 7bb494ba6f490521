#pragma once
// Points and vectors in pixel coordinates: x to the right, y downwards, pixel (i, j) covers the
// square [i, i+1) x [j, j+1), so its centre is (i + 0.5, j + 0.5).

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skin {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator*(Vec2 a, double s)
{
    return {a.x * s, a.y * s};
}
constexpr Vec2 operator*(double s, Vec2 a)
{
    return {a.x * s, a.y * s};
}
constexpr double dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
constexpr double cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline double length(Vec2 a)
{
    return std::hypot(a.x, a.y);
}

// Rotation by `radians`, clockwise on screen (y points down).
inline Vec2 rotate(Vec2 a, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// Point at `radius` from `centre` in direction `radians` (0 = right, growing clockwise).
inline Vec2 polar(Vec2 centre, double radius, double radians)
{
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

inline constexpr double kPi = std::numbers::pi;

inline double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

inline double smoothstep(double edge0, double edge1, double v)
{
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace skin
