#pragma once
// Small questions about a town's buildings: which one is of a type, whether another trader may
// take one over and at what price, the stage of the defence towers, and whether the church
// (type 24), the school (type 39) and the shipyard (type 25) are ready for their next step.
#include "shared/DbAccess/BuildingCostRules.h"

#include <cstdint>

namespace Database {
class Building;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

enum class BuildingTakeover : std::uint8_t {
    Allowed = 0,
    NoBuyer = 1,      // a residence a computer trader would take only in a housing shortage
    NotAllowed = 2,   // no office in the town, or the guild privilege is missing
    NotCandidate = 3, // not a business or residence, no owner, or the trader's own
};

Database::Building* findTownBuildingOfType(const Database::Town* town, std::uint32_t type);
// Only the church, the shipyard and the school count.
bool townHasSpecialBuilding(const Database::Town* town, std::uint32_t type);

BuildingTakeover buildingTakeoverCheck(const DataMgr& rules, const Database::Building* building,
                                       const Database::Trader* trader);
// -1 when no price applies.
std::int32_t buildingTakeoverPrice(const DataMgr& rules, const Database::Trader* trader,
                                   const Database::Building* building, const BuildingCostRules& costs);
// A farm counts every building linked with it; any other building counts once.
std::int32_t buildingLinkFactor(const DataMgr& rules, const Database::Building* building,
                                const BuildingCostRules& costs);
// 0 to 5: the unit kind of a defence tower's level; 6 for anything else.
std::uint32_t buildingStage(const Database::Building* building);

bool buildingStateType24(const Database::Building* building);
bool buildingStateType39(const Database::Building* building);
bool buildingStateType25(const Database::Building* building);

} // namespace Shared::DbAccess
