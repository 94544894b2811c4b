/*
 * Keeps the state of a path consistent with the meaning of its road ids, which differs for gate
 * paths.
 */
#include "shared/Roads/RoadPath.h"

namespace Shared {

void RoadPath::clearPoints()
{
    points.clear();
    points.shrink_to_fit();
}

void RoadPath::reset()
{
    startRoad = kNone;
    startEdge = kNone;
    endRoad = kNone;
    endEdge = kNone;
    committedId = kNone;
    state = New;
    points.clear();
}

void RoadPath::setStart(std::uint16_t road, std::uint16_t edge)
{
    // The start road holds the gate index here, which a road id would overwrite.
    if (state == Gate) {
        return;
    }
    startRoad = road;
    startEdge = edge;
}

void RoadPath::setEnd(std::uint16_t road, std::uint16_t edge)
{
    if (state == Gate) {
        return;
    }
    endRoad = road;
    endEdge = edge;
    state = Planned;
}

void RoadPath::setGateRoad(std::span<const Database::Vector2> gatePoints, std::uint16_t gateIndex)
{
    // The reset empties the points first, so the given points must not be this path's own. The
    // state and index are then written directly, since setStart ignores a gate path.
    reset();
    if (points.capacity() < gatePoints.size()) {
        points.reserve(gatePoints.size());
    }
    points.assign(gatePoints.begin(), gatePoints.end());
    state = Gate;
    startRoad = gateIndex;
}

} // namespace Shared
