#pragma once
// What a player pays and may do at a shipyard and with a convoy: the prices of building,
// repairing, upgrading, buying and selling ships, the repair of a convoy, arming ships, lending a
// convoy to a town's defence and starting an expedition. The server decides and charges with these
// routines and the client's screens show the same figures; they change nothing. Hull points and
// crew are kept in thousandths; whole points are (value + 999) / 1000.
//
// What the records' plain values stand for here: a ship's value Q is the world step it is busy
// until, value R its crew, value S its maximum crew, byte T its upgrade level, its value byte its
// guns (summed into the convoy's ship value sum, its total guns), its flag byte the river bit and
// its flag the battle-ship flag. A convoy's state is its order and its mode its state.
#include <cstdint>
#include <optional>

namespace Database {
class Convoy;
class Ship;
class ShipYard;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Shared {
class LandRouteGraph;
}

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// Captain skills that count by their whole part.
inline constexpr std::uint32_t kRepairSkill = 2;
inline constexpr std::uint32_t kExpeditionSkill = 3;

// Convoy states and orders that the checks compare.
inline constexpr std::uint32_t kConvoyStateNew = 3;
inline constexpr std::uint32_t kConvoyStateDocked = 4;
inline constexpr std::uint32_t kConvoyStateBlockading = 6;
inline constexpr std::uint32_t kConvoyStateBattle = 10;
inline constexpr std::uint32_t kConvoyOrderGuarding = 5;

// Hull thousandths that make a ship worth repairing.
inline constexpr std::uint32_t kRepairThreshold = 1000;

struct ShipUpgradeStats {
    std::uint8_t guns = 0;
    std::uint32_t maximumHull = 0;
    std::uint32_t gunCrew = 0;
    std::uint16_t capacity = 0;

    bool operator==(const ShipUpgradeStats&) const = default;
};

struct ConvoyGunsAndCrew {
    std::uint32_t guns = 0;
    std::uint32_t crew = 0; // whole sailors
    std::uint32_t maximumCrew = 0;
    std::uint32_t battleWeight = 0; // four times the guns of the battle ships
    std::uint32_t battleGuns = 0;

    bool operator==(const ConvoyGunsAndCrew&) const = default;
};

enum class ArmingCheck : std::uint8_t {
    Allowed = 0,
    Unchanged = 1,      // the flag already has the wanted value
    NoConvoy = 2,
    NoGuns = 3,         // arming a ship without guns
    TooManyArmed = 4,   // arming while three or more are armed
    LastArmedNeeded = 5, // the convoy's duty needs its last battle ship, or it guards a town
};

enum class ExpeditionCheck : std::uint8_t {
    Allowed = 0,
    NoPrivilege = 1,  // no owner, player, home town, guild, membership or expedition privilege
    BadShips = 2,     // an empty slot or a ship too small
    PoorCondition = 3, // below 0.9
    NoCaptain = 4,    // or his expedition skill is below 3
    Busy = 6,         // blockading or fighting
};

std::uint32_t wholePoints(std::uint32_t thousandths);

// Ship costs. A type is an index into the ship types of the rule tables.
std::int32_t shipMaterialsCost(const DataMgr& rules, std::uint32_t shipType, const Database::Town& town);
std::int32_t shipBuildCost(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType);
std::uint8_t shipBuildDuration(const DataMgr& rules, std::uint32_t shipType, const Database::ShipYard& yard);
std::int32_t shipRepairCost(const Database::Ship& ship);
std::uint32_t shipRepairTime(const Database::Ship& ship);
std::int32_t shipUpgradeCost(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType,
                             std::uint32_t level);
std::uint32_t upgradeGunCrew(const DataMgr& rules, std::uint32_t shipType, std::uint32_t level);
std::optional<ShipUpgradeStats> shipUpgradeStats(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level);
// What the town pays; -1 when the ship cannot be sold there.
std::int32_t shipSalePrice(const DataMgr& rules, const Database::Ship& ship);
// What a ship the town offers costs, between 1.75 and 2.25 times its building cost; 0 when not
// offered.
std::int32_t shipOfferPrice(const DataMgr& rules, const Database::Ship& ship);

// Ship checks.
bool isNextUpgradeLevel(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level);
bool canUpgradeShip(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level, bool free);
bool canBuildShip(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType,
                  const Database::Trader& trader);
bool canRepairShip(const Database::Ship& ship, bool checkMoney);
bool canBuyShip(const DataMgr& rules, const Database::Trader& trader, const Database::Ship& ship);
bool canSellShip(const Database::Ship& ship, const Database::Trader& trader);
// Hull over maximum, 0.01..1.0.
float shipCondition(const Database::Ship& ship);
// The same, but 0 for a ship without hull points.
float shipHullRatio(const Database::Ship& ship);

// Convoy values.
std::int32_t convoyRepairCost(const Database::Convoy& convoy);
std::uint32_t convoyRepairTime(const Database::Convoy& convoy);
bool canRepairConvoy(const Database::Convoy& convoy);
bool isConvoyDocked(const Database::Convoy& convoy);
std::uint32_t convoyHullSum(const Database::Convoy& convoy);
std::uint32_t convoyMaxHullSum(const Database::Convoy& convoy);
float convoyCondition(const Database::Convoy& convoy);
ConvoyGunsAndCrew convoyGunsAndCrew(const Database::Convoy& convoy);
std::uint32_t convoyDailyCosts(const DataMgr& rules, const Database::Convoy& convoy, bool includeOffMap);
// Days until the convoy reaches the end of its route.
float convoyArrivalDays(const DataMgr& rules, const Database::Convoy& convoy);
bool isConvoyOverloaded(const Database::Convoy& convoy);

// Convoy checks.
bool canJoinConvoy(const Database::Ship& ship, const Database::Convoy& convoy);
bool isShipConvoyAt(const Database::Ship& ship, const Database::Town& town);
// For the only ship of a convoy: 1 with cargo aboard, 2 without; 0 otherwise.
std::uint32_t soleShipCargoState(const Database::Ship& ship);
std::uint32_t countArmedShips(const Database::Convoy& convoy);
ArmingCheck shipArmingCheck(bool wanted, const Database::Ship& ship);
bool canConvoyGuardTown(const Database::Convoy& convoy, const Database::Town& town);
ExpeditionCheck canStartExpedition(const Database::Convoy& convoy);
// The sailors the trader may still hire in the town: his standing there, times the sailors hired
// there lately and those idle at the market, less those hired lately. Negative when the town
// has already let him hire more than his standing allows.
std::int32_t hireableSailors(const Database::Trader& trader, const Database::Town& town);

// Treks.
// Days until the trek reaches its target town over the graph's links at its speed; 0 for a trek
// without speed, one lying at its target or without one, or one whose direct link leads into a
// town battle.
float convoyPathDays(const DataMgr& rules, const Database::Trek& trek, const LandRouteGraph& graph);
// Five guards a cart, at most 50000.
std::uint32_t trekGuardLimit(const Database::Trek& trek);

} // namespace Shared::DbAccess
