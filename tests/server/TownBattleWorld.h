#pragma once
// A small walled town to besiege, laid on a town's map: a road of ring level 0 from the market
// (0, 0) out through the wall's gate at (0, 100) and the outer wall at (0, 160) to (0, 300), a
// street east from (0, 50), a lane from (40, 140) onto the wall's road at (0, 130), the gate
// building beside the road, a sentry tower at the gate (and a fortified one across the road when
// asked for), a farm within the ram's reach, and the town hall and the market hall inside. The
// town's sovereign keeps the soldiers ready for it.
#include "core/RefPtr.h"
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "support/TestWorld.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace TownBattleWorld {

using Database::Vector2;

constexpr std::uint8_t kGate = 41;
constexpr std::uint8_t kSentryTower = 42;
constexpr std::uint8_t kFortifiedTower = 44;
constexpr std::uint8_t kFarm = 2;
constexpr std::uint8_t kTownHall = 23;
constexpr std::uint8_t kMarketHall = 28;
// Road kinds as the town map knows them.
constexpr std::uint32_t kMainRing = 15;
constexpr std::uint32_t kWallRing = 2;
constexpr std::uint32_t kOuterRing = 18;
constexpr std::uint32_t kWallStreet = 5;
// Where the road passes the gate, the outer wall and ends.
constexpr Vector2 kGatePoint{0.0f, 100.0f};
constexpr Vector2 kLaneCorner{0.0f, 130.0f};
constexpr Vector2 kOuterPoint{0.0f, 160.0f};
constexpr Vector2 kRoadEnd{0.0f, 300.0f};

struct SiegeTown {
    std::uint16_t inner = 0;  // main ring from the market to the street's corner
    std::uint16_t middle = 0; // main ring on to the gate
    std::uint16_t wall = 0;   // the wall's ring from the gate to the lane's corner
    std::uint16_t wallOn = 0; // and on to the outer wall
    std::uint16_t lane = 0;
    std::uint16_t outer = 0;  // the outer ring out of the town
    std::uint16_t street = 0;
    Database::Building* gate = nullptr;
    Database::Building* sentry = nullptr;
    Database::Building* fortified = nullptr;
    Database::Building* farm = nullptr;
    Database::Building* hall = nullptr;
    Database::Building* marketHall = nullptr;
};

inline std::uint16_t road(Database::Town& town, std::uint32_t kind, std::initializer_list<Vector2> points)
{
    return town.map.roads().addSegment(kind, std::span<const Vector2>(points.begin(), points.size()));
}

inline Database::Building& building(Database::Town& town, std::uint8_t type, Database::Pose pose, std::uint16_t onRoad)
{
    Database::Building& made = TestSupport::TestWorld::addBuilding(town, nullptr, type, pose);
    made.road = static_cast<std::int16_t>(onRoad);
    made.sect = 0;
    return made;
}

inline SiegeTown laySiegeTown(Database::Town& town, bool fortified = true)
{
    SiegeTown laid;
    Database::TownMap& roads = town.map.roads();
    laid.inner = road(town, kMainRing, {{0.0f, 0.0f}, {0.0f, 25.0f}, {0.0f, 50.0f}});
    laid.middle = road(town, kMainRing, {{0.0f, 50.0f}, {0.0f, 75.0f}, kGatePoint});
    laid.wall = road(town, kWallRing, {kGatePoint, {0.0f, 115.0f}, kLaneCorner});
    laid.wallOn = road(town, kWallRing, {kLaneCorner, {0.0f, 145.0f}, kOuterPoint});
    laid.outer = road(town, kOuterRing, {kOuterPoint, {0.0f, 230.0f}, kRoadEnd});
    laid.street = road(town, kWallStreet, {{0.0f, 50.0f}, {40.0f, 50.0f}, {80.0f, 50.0f}});
    laid.lane = road(town, kWallStreet, {{40.0f, 140.0f}, {20.0f, 135.0f}, kLaneCorner});
    roads.setGateSlot(kMainRing, laid.inner);
    roads.setGateSlot(kWallRing, laid.wall);
    roads.setGateSlot(kOuterRing, laid.outer);
    laid.gate = &building(town, kGate, {6.0f, 94.0f, 0.0f}, laid.wall);
    laid.sentry = &building(town, kSentryTower, {8.0f, 112.0f, 0.0f}, laid.wall);
    if (fortified) {
        laid.fortified = &building(town, kFortifiedTower, {-16.0f, 112.0f, 0.0f}, laid.wall);
    }
    laid.farm = &building(town, kFarm, {-30.0f, 96.0f, 0.0f}, laid.middle);
    laid.hall = &building(town, kTownHall, {6.0f, 10.0f, 0.0f}, laid.inner);
    laid.marketHall = &building(town, kMarketHall, {-30.0f, 20.0f, 0.0f}, laid.inner);
    return laid;
}

// The sovereign of the town's region, with `ready` soldiers for the town and `required` as the
// strength its siege waits for.
inline Database::Sovereign& addSovereign(Database::World& world, Database::Town& town, float ready, float required)
{
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(0, &world, town.region);
    world.sovereigns().push_back(sovereign);
    const std::uint8_t entry = sovereign->findEntry(town.index);
    sovereign->setEntryTarget(entry, ready);
    sovereign->setEntryValue(entry, town.index, required);
    sovereign->setEntryTarget(entry, ready);
    sovereign->setRatio(0.1f);
    return *sovereign;
}

} // namespace TownBattleWorld
