#pragma once
// Where the town, market, office and building records keep the values that the town, guild and
// building rules read by name. The records name many of their members by place only; this is
// the one file that says which member holds which value.
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"

#include <cstdint>

namespace Shared::DbAccess::TownValues {

// 0 to 3; 3 is the highest.
inline std::int32_t level(const Database::Town& town)
{
    return static_cast<std::int32_t>(town.rankValue());
}
inline std::int32_t treasury(const Database::Town& town)
{
    return town.mayorBalance ? town.mayorBalance->total() : 0;
}
// 1 and 2: the stages of the church's upgrades, which the finished church sets.
inline std::uint8_t churchStage(const Database::Town& town)
{
    return town.status.buildingStage;
}
inline std::uint8_t fireProtection(const Database::Town& town, std::uint32_t which)
{
    return which == 0 ? town.byteA() : town.byteB();
}
inline std::uint8_t poorReliefByte(const Database::Town& town, std::uint32_t which)
{
    return town.countdowns()[which & 1];
}
inline std::uint8_t sovereignKey(const Database::Town& town)
{
    return town.region;
}
inline std::uint8_t statusType(const Database::Town& town)
{
    return town.status.statusType;
}
// 1024 is the full value.
inline std::uint16_t statusValue(const Database::Town& town)
{
    return town.status.factor;
}
inline std::uint16_t stateValue(const Database::Town& town)
{
    return town.stateValue();
}
inline std::uint8_t stageByte(const Database::Town& town)
{
    return town.status.buildingStage;
}
inline bool battleRunning(const Database::Town& town)
{
    return (town.status.flagWord & Database::Town::kStatusBattle) != 0;
}

inline std::uint32_t citizens(const Database::TradeContainer& market)
{
    return market.countValue();
}
inline std::uint32_t housing(const Database::TradeContainer& market, std::uint32_t which)
{
    return market.threeValue(which);
}

inline std::uint8_t guards(const Database::Office& office)
{
    return office.settings.byteA;
}
// The two counters that weigh an office's share of a town's housing.
inline std::uint32_t housingCounters(const Database::Office& office)
{
    return static_cast<std::uint32_t>(office.settings.houses) + office.settings.shortB;
}

// A building's upgrade level, and a house's size.
inline std::uint8_t level(const Database::Building& building)
{
    return building.state();
}
// No construction record, or one with no work left.
inline bool finished(const Database::Building& building)
{
    return !building.construction || building.construction->counter() == 0;
}

} // namespace Shared::DbAccess::TownValues
