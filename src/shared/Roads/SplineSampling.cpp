/*
 * Turns road splines and polylines into evenly spaced points with normals, from which the two
 * edges of a road are laid. Both resampling functions cut their line into edges of known length
 * with edgesOf, then walk these with sampleEdges, which leaves the closing point to its caller.
 * roadEdges shifts the points of resampleSpline sideways. sampleSpline stands apart: it keeps the
 * control points and fills in long gaps. Output lists are cleared first, so an output must not be
 * the input list as well.
 */
#include "shared/Roads/SplineSampling.h"

#include "database/Geometry/Geometry.h"
#include "database/TownMap/RoadSpline.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadTypes.h"

#include <cmath>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kSampleGap = 40.0f;
constexpr float kSameControlPoint = 1.1920929e-7f;
constexpr float kResampleStep = 8.0f;
constexpr float kHalfRoadWidth = kRoadWidth / 2.0f;

struct Edge {
    Vector2 start;
    Vector2 direction;
    float length = 0.0f;
};

// The polyline's edges (pieces of no length left out) and their total length.
float edgesOf(const std::vector<Vector2>& polyline, std::vector<Edge>& edges)
{
    float total = 0.0f;
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
        Edge edge{polyline[i], polyline[i + 1] - polyline[i], 0.0f};
        // Two equal points give no direction to normalize, and sampleEdges relies on edges with a
        // unit direction.
        if (edge.direction.x == 0.0f && edge.direction.y == 0.0f) {
            continue;
        }
        edge.length = normalizeLength(edge.direction);
        total += edge.length;
        edges.push_back(edge);
    }
    return total;
}

// count samples (at least one) at an even spacing from the polyline's start; the normal of each
// is taken from its edge's direction.
template <class Normal>
void sampleEdges(const std::vector<Edge>& edges, float total, float step, std::vector<Vector2>& points,
                 std::vector<Vector2>& normals, Normal normalOf)
{
    // Rounding the count down makes the spacing at least step: a total of 20 with step 8 gives 2
    // samples, at 0 and 10, and the caller adds the end at 20. A total of 5 gives a count of 0, so
    // one sample is taken at the start. The edge list must not be empty.
    const auto count = static_cast<std::size_t>(std::floor(total / step));
    const float spacing = count == 0 ? total : total / static_cast<float>(count);
    const std::size_t samples = count == 0 ? 1 : count;
    std::size_t e = 0;
    float remaining = 0.0f;
    for (std::size_t j = 0; j < samples; ++j) {
        // remaining is the distance into edge e; what exceeds its length carries over to the next
        // edge. The last edge is never left, so rounding cannot run the index off the list.
        while (remaining > edges[e].length && e + 1 < edges.size()) {
            remaining -= edges[e].length;
            ++e;
        }
        points.push_back(edges[e].start + edges[e].direction * remaining);
        normals.push_back(normalOf(edges[e].direction));
        remaining += spacing;
    }
}

Vector2 leftNormal(Vector2 d) { return {-d.y, d.x}; }

Vector2 unitLeftNormal(Vector2 tangent)
{
    Vector2 n = leftNormal(tangent);
    if (n.x != 0.0f || n.y != 0.0f) {
        normalizeLength(n);
    }
    return n;
}

} // namespace

void sampleSpline(std::vector<Vector2>& points, const Database::RoadSpline& spline)
{
    points.clear();
    const auto& control = spline.points();
    if (control.empty()) {
        points.push_back({});
        return;
    }
    points.push_back(control.front());
    Vector2 previous = control.front();
    for (std::size_t i = 1; i < control.size(); ++i) {
        const float gap = std::sqrt(Database::squaredDistance(control[i], previous));
        if (gap <= kSameControlPoint) {
            continue;
        }
        if (gap > kSampleGap) {
            // A gap of 100 gives n = 2, so points at 1/3 and 2/3 of the piece; a gap of 50 gives
            // one at 1/2.
            const auto n = static_cast<std::size_t>(std::floor(gap / kSampleGap));
            for (std::size_t k = 1; k <= n; ++k) {
                points.push_back(spline.evaluate(i - 1, static_cast<float>(k) / static_cast<float>(n + 1)));
            }
        }
        points.push_back(control[i]);
        previous = control[i];
    }
}

void resampleSpline(const Database::RoadSpline& spline, std::vector<Vector2>& points, std::vector<Vector2>& normals)
{
    points.clear();
    normals.clear();
    const auto& control = spline.points();
    if (control.size() < 2 || spline.tangents().size() < 2) {
        return;
    }
    const float chord = std::sqrt(Database::squaredDistance(control.front(), control.back()));
    // The straight distance between the ends sets the density: 100 gives floor(12.5) * 2 = 24 per
    // piece.
    const auto perPiece = static_cast<std::uint32_t>(std::floor(chord / kResampleStep)) * 2;
    const std::vector<Vector2> dense = spline.samplePoints(perPiece);
    std::vector<Edge> edges;
    const float total = edgesOf(dense, edges);
    if (edges.empty()) {
        // The dense points all coincide, so no edge gives a direction and the tangents supply both
        // normals.
        points = {dense.front(), dense.back()};
        normals = {unitLeftNormal(spline.tangents()[0]), unitLeftNormal(spline.tangents()[1])};
        return;
    }
    sampleEdges(edges, total, kResampleStep, points, normals, leftNormal);
    normals.front() = unitLeftNormal(spline.tangents()[0]);
    points.push_back(dense.back());
    normals.push_back(unitLeftNormal(spline.tangents()[1]));
}

void roadEdges(const Database::RoadSpline& spline, std::vector<Vector2>& left, std::vector<Vector2>& right)
{
    std::vector<Vector2> points;
    std::vector<Vector2> normals;
    resampleSpline(spline, points, normals);
    left.clear();
    right.clear();
    left.reserve(points.size());
    right.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        left.push_back(points[i] + normals[i] * kHalfRoadWidth);
        right.push_back(points[i] - normals[i] * kHalfRoadWidth);
    }
}

void resamplePolyline(std::vector<Vector2>& normals, const std::vector<Vector2>& polyline, std::vector<Vector2>& points,
                      float step)
{
    points.clear();
    normals.clear();
    std::vector<Edge> edges;
    const float total = edgesOf(polyline, edges);
    if (edges.empty()) {
        return;
    }
    sampleEdges(edges, total, step, points, normals, [](Vector2 d) { return Vector2{d.y, -d.x}; });
    points.push_back(polyline.back());
    // No edge starts at the closing point, so it repeats the normal before it.
    normals.push_back(normals.back());
}

} // namespace Shared::DbAccessRoads
