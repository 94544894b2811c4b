#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Database {
class RoadSegment;
class TownMap;
} // namespace Database

namespace Shared::DbAccessRoads {

using Database::Vector2;

// The road probe: advances (road, edge) to the next crossing of start-end with a road of the
// map; end is cut back to the crossing. Successive crossings are ever nearer to start.
bool nextRoadCrossing(std::uint16_t& edge, const Database::TownMap& roads, Vector2 start, Vector2& end,
                      std::uint16_t& road);
// The same, ignoring crossings at the start point.
bool nextRoadCrossingPastStart(std::uint16_t& edge, const Database::TownMap& roads, Vector2 start, Vector2& end,
                               std::uint16_t& road);
// Cuts end back to the nearest crossing with the segment.
bool clipToRoad(Vector2 start, Vector2& end, const Database::RoadSegment& segment);

// How a search goes on after a crossing.
enum class ProbeStep : std::uint8_t {
    NextEdge, // edge + 1
    SkipEdge, // edge + 2: past the edge that shares the crossing's end point
    NextRoad, // the next road, edge 0
};

// Every crossing of the probe from road 0 on, in the order the probe finds them; visit(road,
// edge, point) answers whether to go on. The probe's end, cut back to the last crossing.
template <class Visit>
Vector2 forEachCrossing(const Database::TownMap& roads, Vector2 start, Vector2 end, ProbeStep step, Visit visit)
{
    std::uint16_t road = 0;
    std::uint16_t edge = 0;
    while (nextRoadCrossing(edge, roads, start, end, road)) {
        if (!visit(road, edge, end)) {
            return end;
        }
        switch (step) {
        case ProbeStep::NextEdge:
            edge = static_cast<std::uint16_t>(edge + 1);
            break;
        case ProbeStep::SkipEdge:
            edge = static_cast<std::uint16_t>(edge + 2);
            break;
        case ProbeStep::NextRoad:
            road = static_cast<std::uint16_t>(road + 1);
            edge = 0;
            break;
        }
    }
    return end;
}

} // namespace Shared::DbAccessRoads
