#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Shared {

// A new road as it travels in the road actions: its points from the start, the roads at its two
// ends and how it is to be laid. Server and clients commit the same path to their own town map.
class RoadPath {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;

    enum State : std::int32_t {
        New = 0,
        Planned = 1, // a plain road between its start and end roads
        Extends = 2, // continues the last point of its dead-end start road
        Gate = 3,    // a gate road; the start road holds the gate index
    };

    // Count 0 and the storage released.
    void clearPoints();
    // Ids none, state new, no points; the storage stays.
    void reset();
    // Both ignored for a gate path; setEnd also makes the path planned.
    void setStart(std::uint16_t road, std::uint16_t edge);
    void setEnd(std::uint16_t road, std::uint16_t edge);
    void setGateRoad(std::span<const Database::Vector2> points, std::uint16_t gateIndex);

    std::vector<Database::Vector2> points;
    std::uint16_t startRoad = kNone; // the gate index for a gate path
    std::uint16_t startEdge = kNone;
    std::uint16_t endRoad = kNone;
    std::uint16_t endEdge = kNone;
    std::uint16_t committedId = kNone;
    std::int32_t state = New;
};

} // namespace Shared
