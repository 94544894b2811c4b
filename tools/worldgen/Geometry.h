#pragma once
// Plane geometry of the town maps: points, Hermite splines as the road code samples them, and
// crossings of segments and polylines.
#include <cmath>
#include <numbers>
#include <vector>

namespace Worldgen {

struct Point {
    double x = 0.0;
    double y = 0.0;

    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
    bool operator==(const Point&) const = default;
};

inline double length(Point p) { return std::hypot(p.x, p.y); }
inline double distance(Point a, Point b) { return length(a - b); }
inline Point unit(double degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}
// Two decimals, as the files hold the values.
inline double rounded(double value) { return std::round(value * 100.0) / 100.0; }
inline Point rounded(Point p) { return {rounded(p.x), rounded(p.y)}; }

// Control points with one tangent each; piece i runs from point i to point i + 1.
struct Spline {
    std::vector<Point> points;
    std::vector<Point> tangents;

    void add(Point point, Point tangent)
    {
        points.push_back(rounded(point));
        tangents.push_back(rounded(tangent));
    }
    Point evaluate(std::size_t piece, double t) const;
    // The road code's sampling: the control points, with floor(d / 40) evaluated points before
    // each control point that lies d > 40 beyond the one before it.
    std::vector<Point> sample() const;
};

// A spline through the points with Catmull-Rom tangents (end tangents along the first and last
// chord); closed when the last point repeats the first.
Spline smoothSpline(const std::vector<Point>& points);

// Whether the segments [a, b] and [c, d] cross or touch.
bool segmentsMeet(Point a, Point b, Point c, Point d);
bool segmentMeetsPolyline(Point a, Point b, const std::vector<Point>& polyline);
bool polylinesMeet(const std::vector<Point>& first, const std::vector<Point>& second);
double distanceToPolyline(Point p, const std::vector<Point>& polyline);

} // namespace Worldgen
