/*
 * Evaluates and samples cubic Hermite splines, and tests segments and polylines for crossings and
 * distance. smoothSpline derives a tangent for each point, and Spline::sample then turns the
 * control points into a polyline through evaluate. The polyline tests walk consecutive point pairs
 * and hand each pair to a segment test.
 */
#include "Geometry.h"

#include <algorithm>

namespace Worldgen {

namespace {

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Projects p onto the line through a and b and clamps the parameter to the segment, so a point
// beyond an end measures to that end. A segment of zero length takes t = 0, which avoids dividing
// by zero.
double distanceToSegment(Point p, Point a, Point b)
{
    const Point d = b - a;
    const double squared = d.x * d.x + d.y * d.y;
    const double t = squared > 0.0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared, 0.0, 1.0) : 0.0;
    return distance(p, a + d * t);
}

} // namespace

// Hermite blend: t = 0 gives points[piece] and t = 1 gives points[piece + 1]. piece + 1 must be a
// valid index.
Point Spline::evaluate(std::size_t piece, double t) const
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return points[piece] * (2 * t3 - 3 * t2 + 1) + tangents[piece] * (t3 - 2 * t2 + t) +
           points[piece + 1] * (-2 * t3 + 3 * t2) + tangents[piece + 1] * (t3 - t2);
}

std::vector<Point> Spline::sample() const
{
    std::vector<Point> out;
    if (points.empty()) {
        return out;
    }
    out.push_back(points[0]);
    std::size_t previous = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double gap = distance(points[i], points[previous]);
        // Repeated control points are dropped, so the output has no zero-length steps.
        if (gap <= 1.1920929e-7) {
            continue;
        }
        if (gap > 40.0) {
            // The n points split the piece evenly in t, not in length: a gap of 100 gives n = 2,
            // at t = 1/3 and 2/3.
            const int n = static_cast<int>(gap / 40.0);
            for (int k = 1; k <= n; ++k) {
                out.push_back(evaluate(i - 1, static_cast<double>(k) / (n + 1)));
            }
        }
        out.push_back(points[i]);
        previous = i;
    }
    return out;
}

Spline smoothSpline(const std::vector<Point>& points)
{
    Spline spline;
    const std::size_t n = points.size();
    const bool closed = n > 2 && points.front() == points.back();
    for (std::size_t i = 0; i < n; ++i) {
        Point tangent;
        if (closed && (i == 0 || i + 1 == n)) {
            // The last point repeats the first, so the neighbours across the seam are points[1]
            // and points[n - 2]. Both ends get this same tangent and the loop closes without a
            // kink.
            tangent = (points[1] - points[n - 2]) * 0.5;
        } else if (i == 0) {
            tangent = points[1] - points[0];
        } else if (i + 1 == n) {
            tangent = points[n - 1] - points[n - 2];
        } else {
            tangent = (points[i + 1] - points[i - 1]) * 0.5;
        }
        spline.add(points[i], tangent);
    }
    return spline;
}

bool segmentsMeet(Point a, Point b, Point c, Point d)
{
    const Point r = b - a;
    const Point s = d - c;
    const double denominator = cross(r, s);
    if (std::fabs(denominator) < 1e-12) {
        return false; // parallel: the town maps never lay roads along each other
    }
    // Solves a + r * t = c + s * u; the segments meet only if both parameters lie within 0 to 1,
    // ends included.
    const double t = cross(c - a, s) / denominator;
    const double u = cross(c - a, r) / denominator;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

bool segmentMeetsPolyline(Point a, Point b, const std::vector<Point>& polyline)
{
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        if (segmentsMeet(a, b, polyline[i - 1], polyline[i])) {
            return true;
        }
    }
    return false;
}

bool polylinesMeet(const std::vector<Point>& first, const std::vector<Point>& second)
{
    for (std::size_t i = 1; i < first.size(); ++i) {
        if (segmentMeetsPolyline(first[i - 1], first[i], second)) {
            return true;
        }
    }
    return false;
}

double distanceToPolyline(Point p, const std::vector<Point>& polyline)
{
    // An empty polyline yields 1e30, so it loses against real distances; a single point is
    // measured directly.
    double best = polyline.empty() ? 1e30 : distance(p, polyline[0]);
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        best = std::min(best, distanceToSegment(p, polyline[i - 1], polyline[i]));
    }
    return best;
}

} // namespace Worldgen
