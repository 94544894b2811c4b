#pragma once
#include <cstdint>

namespace Shared::DbAccessRoads {

constexpr std::uint16_t kNone = 0xFFFF;

// Road types of a town map as the road code makes and reads them.
enum RoadType : std::uint32_t {
    WallRing0 = 2, // 2..4: ring roads carrying the town wall, levels 0..2
    WallRoad = 5,  // committed from a path that starts on a wall-class road
    Street = 6,
    GateRoad = 7,
    OuterGateRoad = 8,
    PlotRoad = 11,
    MarketRing = 12,
    MainRing0 = 15,  // 15..17: main ring roads, levels 0..2
    OuterRing0 = 18, // 18..20: ring roads carrying the outer wall
    FreeSegment = 21,
};

constexpr float kRoadWidth = 12.0f;
// A third of the road width and a little: what keeps a path clear of the boxes it passes.
constexpr float kClearance = 4.025f;

bool isStreetClass(std::uint32_t type);
bool isWallClass(std::uint32_t type);
bool isConnectable(std::uint32_t type);
// The street class with the flag, the wall class without.
bool inClass(std::uint32_t type, bool street);
// Types 5 and 6: the roads that a committed path makes.
bool isCommittedStreet(std::uint32_t type);

} // namespace Shared::DbAccessRoads
