/*
 * Applies a finished wall to a town's road map and buildings. apply() moves pending gate segments
 * over the old ones, sorts the gate buildings by ring level, drops one of each pair and retypes
 * the ring up to the remaining gate's road. It then promotes the gate splines and rebuilds the
 * street area; the two last loops test roads and plots against that result, so they have to stay
 * behind it.
 */
#include "shared/DbAction/Town/DbActionTownConstructWall.h"

#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Building/BuildingSteps.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/TownAreas.h"

#include <array>

namespace Shared {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
constexpr std::size_t kLevels = 3;

} // namespace

DbActionTownConstructWall::DbActionTownConstructWall(Database::Town* town) : m_town(town) {}

void DbActionTownConstructWall::writeTown(const DbActionTownConstructWall& self, Translation& translation,
                                          ActionWriter& out)
{
    const std::uint32_t id = self.m_town ? translation.idOf(*self.m_town) : 0;
    out.u32(id != 0 ? id : kUnmapped);
}

void DbActionTownConstructWall::readTown(DbActionTownConstructWall& self, Translation& translation, ActionReader& in)
{
    in.ref(translation, self.m_town);
}

void DbActionTownConstructWall::apply(const DataMgr& rules)
{
    if (!m_town) {
        return;
    }
    Database::Town& town = *m_town;
    Database::TownMapContents& map = town.map;
    Database::TownMap& roads = map.roads();
    // Entry 0 is the gate road in use and entry 1 the pending one. A pair whose pending segment is
    // not present stays as it is, so the old road is kept.
    for (auto& gate : roads.slotTableA()) {
        if (roads.presentSegment(gate[1]) != nullptr) {
            roads.removeSegment(gate[0]);
            gate[0] = gate[1];
            gate[1] = DbAccessRoads::kNone;
        }
    }
    std::array<Core::RefPtr<Database::Building>, kLevels> first;
    std::array<Core::RefPtr<Database::Building>, kLevels> second;
    for (const auto& building : town.buildings) {
        if (!building || building->type != BuildingType::kDefenseGate) {
            continue;
        }
        const auto road = static_cast<std::uint16_t>(building->road);
        if (roads.presentSegment(road) == nullptr) {
            continue;
        }
        const int level = DbAccessRoads::ringLevel(road, roads);
        if (level < 0) {
            continue;
        }
        // With slot 12 a gate on road 12 goes to first and one on road 15 to second; an empty slot
        // also means first. A later building of the same level and group replaces the earlier one
        // here.
        const std::uint16_t slot = roads.getGateSlot(DbAccessRoads::WallRing0 + static_cast<std::uint32_t>(level));
        (slot == DbAccessRoads::kNone || slot == road ? first : second)[static_cast<std::size_t>(level)] = building;
    }
    // Removal waits until the walk over town.buildings has ended, so a change of that list cannot
    // upset it. A level with a single gate building loses nothing.
    for (std::size_t l = 0; l < kLevels; ++l) {
        if (first[l] && second[l]) {
            BuildingSteps::removeBuilding(*first[l]);
        }
    }
    for (std::size_t l = 0; l < kLevels; ++l) {
        if (!second[l]) {
            continue;
        }
        const auto wallType = static_cast<std::uint32_t>(DbAccessRoads::WallRing0 + l);
        std::vector<Database::Vector2> points;
        std::vector<std::uint16_t> chain;
        DbAccessRoads::wallRingPolyline(points, town, wallType, chain);
        // The chain is fetched before the slot is cleared. For a chain of 4, 7, 9, 12 and gate
        // road 9, segments 4 and 7 become main ring, 9 takes the slot and 12 keeps its type.
        roads.setGateSlot(wallType, DbAccessRoads::kNone);
        const auto gateRoad = static_cast<std::uint16_t>(second[l]->road);
        for (const std::uint16_t id : chain) {
            if (id == gateRoad) {
                roads.setGateSlot(wallType, id);
                break;
            }
            roads.setSegmentType(id, static_cast<std::uint32_t>(DbAccessRoads::MainRing0 + l));
        }
    }
    map.promoteGateSplines();
    DbAccessRoads::rebuildStreetArea(town, rules.townMaps);
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const auto sid = static_cast<std::uint16_t>(id);
        const Database::RoadSegment* segment = roads.presentSegment(sid);
        // The test for empty points has to come before front().
        if (segment != nullptr && segment->type() == DbAccessRoads::WallRoad && !segment->points().empty() &&
            map.findStreetAt(segment->points().front()) != nullptr) {
            roads.setSegmentType(sid, DbAccessRoads::Street);
        }
    }
    // This pass only turns the flag on; a building already marked is not tested again.
    for (const auto& building : town.buildings) {
        if (building && building->onStreet() == 0 && map.hitsStreet(building->plot)) {
            building->setOnStreet(true);
        }
    }
    town.status.setFlags(Database::TownStatus::kWallBuiltFlag, true);
}

} // namespace Shared
