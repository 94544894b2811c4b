#pragma once
// What carts and buildings cost and who may build what: the cart's price, time and refund, the
// price of a building or a town upgrade at a market, the guild's permissions for production and
// public buildings, and the office's building counts. The server decides and charges with these
// routines and the client's screens show the same figures; they change nothing.
#include "database/GameNumbers.h"

#include <cstdint>

namespace Database {
class Building;
class Office;
class TradeContainer;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
struct CostRecord;
}

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

inline constexpr std::uint32_t kAllGoods = Database::kNoGood; // no single good: every one

// Bits of the permission states.
inline constexpr std::uint32_t kStateAllowed = 0x1;
inline constexpr std::uint32_t kStateNoMember = 0x2;
inline constexpr std::uint32_t kStateNoOffice = 0x4;
inline constexpr std::uint32_t kStateNoRegionalProduction = 0x10;
inline constexpr std::uint32_t kStateNoBaseProductionBit = 0x8;
inline constexpr std::uint32_t kStateNoBaseProduction = 0x18; // with kStateNoRegionalProduction
inline constexpr std::uint32_t kStateNotResident = 0x20;
inline constexpr std::uint32_t kStateNotEsteemed = 0x40;
inline constexpr std::uint32_t kStateMonumentStands = 0x80;

struct OfficeBuildingSplit {
    std::uint32_t production = 0; // types below 19
    std::uint32_t housing = 0;    // type 49

    bool operator==(const OfficeBuildingSplit&) const = default;
};

// Carts.
std::int32_t cartGoodsCost(const DataMgr& rules, const Database::Town& town);
std::int32_t cartBuildCost(const DataMgr& rules, const Database::Town& town);
std::uint8_t cartBuildDuration(const DataMgr& rules);
// The part of the worker cost returned when the cart in progress is cancelled.
std::int32_t cartRefund(const DataMgr& rules, const Database::Town& town);

// Buildings, priced at the world's difficulty level (World::difficulty, 0..2).
// The cost of a new building; -1 for no building type, a town without world or market.
std::int32_t buildingCost(const DataMgr& rules, std::uint32_t buildingType, const Database::Town& town);
// The money of the record at the world's level plus its materials at the market.
std::int32_t materialCost(const DataMgr& rules, const CostRecord& record, const Database::TradeContainer& market,
                          const Database::World& world);
// The upgrade of a church, shipyard or school; 0 for other types.
std::int32_t upgradeBuildingCost(const DataMgr& rules, std::uint32_t buildingType, const Database::Town& town);

// Permissions.
bool buildingBelongsTo(const Database::Building& building, const Database::Trader& trader);
bool canTraderBuild(std::uint32_t buildingType, const Database::Town& town, const Database::Trader& trader);
std::uint32_t productionPrivilegeState(const Database::Trader& trader, const Database::Town& town);
std::uint32_t guildOfficeState(const Database::Trader& trader, const Database::Town& town);
std::uint32_t publicBuildingState(const Database::Trader& trader, const Database::Town& town);
bool isPredefinedSiteType(std::uint32_t buildingType);
// Whether the town allows the type: production types when the world's production table lists
// them for the town's site, public buildings the town lacks, and the types always allowed.
bool buildingTypeAllowed(std::uint32_t buildingType, const Database::Town& town);

// Offices.
std::uint32_t officeWorkerTotal(const Database::Office& office);
// The five slots' production values (their worker maximums) added up; 0 for no office.
std::uint32_t officeSlotTotal(const Database::Office* office);
// Worker maximum over workers per building, summed over the slots producing the good (every slot
// for kAllGoods).
std::uint32_t officeBuildingCount(const DataMgr& rules, const Database::Office& office, std::uint32_t good);
OfficeBuildingSplit splitOfficeBuildings(const Database::Office& office);
std::uint32_t countOfficeBuildings(const Database::Office& office);
// Buildings reached through the link slots, the building itself included (at most 8).
std::uint32_t countDistinctLinks(const Database::Building& building);
// The buildings of the row through the building: itself and its neighbours along the right and
// the left row links, each walk ending after a neighbour that does not link back.
std::uint32_t buildingRowLength(const Database::Building& building);

} // namespace Shared::DbAccess
