/*
 * Finds where a straight probe crosses the polylines of a town map's roads. Both public searches
 * share one resumable scan: the caller keeps road, edge and end between calls, and a hit shortens
 * end, so the next call searches a shorter probe. The edge just hit still touches the new end, so
 * the caller must step edge or road on before calling again, as forEachCrossing does. Clipping to
 * a single segment needs no such state and is done in one pass.
 */
#include "shared/Roads/RoadProbe.h"

#include "database/TownMap/TownMap.h"
#include "shared/Roads/RoadGeometry.h"

#include <algorithm>
#include <cmath>

namespace Shared::DbAccessRoads {

namespace {

// Below this a probe parameter counts as the start itself.
constexpr float kPastStart = 1.1920929e-7f;

struct ProbeBox {
    float minX, maxX, minY, maxY;

    ProbeBox(Vector2 a, Vector2 b)
        : minX(std::min(a.x, b.x)), maxX(std::max(a.x, b.x)), minY(std::min(a.y, b.y)), maxY(std::max(a.y, b.y))
    {
    }

    bool overlaps(const Database::RoadSegment& segment) const
    {
        const auto& b = segment.bounds();
        return b[Database::RoadSegment::MaxX] >= minX && b[Database::RoadSegment::MinX] <= maxX &&
               b[Database::RoadSegment::MaxY] >= minY && b[Database::RoadSegment::MinY] <= maxY;
    }
};

// The probe parameter of the crossing with the edge from a to b, when there is one.
bool probeHitsEdge(Vector2 start, Vector2 d, Vector2 a, Vector2 b, bool pastStart, float& s)
{
    // Solves start + s * d = a + u * e with cross products. Once c is made positive, both 0..1
    // range tests run on the numerators, so parallel lines (c of 0) are refused before the
    // division.
    const Vector2 e = b - a;
    const Vector2 v = a - start;
    float c = cross(d, e);
    float uNumerator = cross(v, d);
    float sNumerator = cross(v, e);
    if (c < 0.0f) {
        c = -c;
        uNumerator = -uNumerator;
        sNumerator = -sNumerator;
    }
    if (!(uNumerator >= 0.0f && uNumerator <= c) || c == 0.0f) {
        return false;
    }
    if (!(sNumerator >= 0.0f && sNumerator <= c)) {
        return false;
    }
    if (pastStart && !(sNumerator > kPastStart)) {
        return false;
    }
    s = sNumerator / c;
    return true;
}

bool advance(std::uint16_t& edge, const Database::TownMap& roads, Vector2 start, Vector2& end, std::uint16_t& road,
             bool pastStart)
{
    const Vector2 d = end - start;
    const ProbeBox box(start, end);
    for (; road < roads.segmentCount(); ++road, edge = 0) {
        const Database::RoadSegment* segment = roads.segment(road);
        if (segment == nullptr || !box.overlaps(*segment)) {
            continue;
        }
        const auto& points = segment->points();
        // A resumed edge may lie past the last one after a step of two; the loop then ends at once
        // and the scan goes on at edge 0 of the next road.
        for (; std::size_t{edge} + 1 < points.size(); ++edge) {
            float s = 0.0f;
            if (probeHitsEdge(start, d, points[edge], points[edge + 1], pastStart, s)) {
                end = start + d * s;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool nextRoadCrossing(std::uint16_t& edge, const Database::TownMap& roads, Vector2 start, Vector2& end,
                      std::uint16_t& road)
{
    return advance(edge, roads, start, end, road, false);
}

bool nextRoadCrossingPastStart(std::uint16_t& edge, const Database::TownMap& roads, Vector2 start, Vector2& end,
                               std::uint16_t& road)
{
    return advance(edge, roads, start, end, road, true);
}

bool clipToRoad(Vector2 start, Vector2& end, const Database::RoadSegment& segment)
{
    if (!ProbeBox(start, end).overlaps(segment)) {
        return false;
    }
    const auto& points = segment.points();
    bool hit = false;
    Vector2 d = end - start;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        float s = 0.0f;
        if (probeHitsEdge(start, d, points[i], points[i + 1], false, s)) {
            end = start + d * s;
            // Later edges are measured on the shortened probe, so the last hit is the nearest: on
            // a probe of 10, crossings at 8 and then 4 give s = 0.8, then 0.5.
            d = end - start;
            hit = true;
        }
    }
    return hit;
}

} // namespace Shared::DbAccessRoads
