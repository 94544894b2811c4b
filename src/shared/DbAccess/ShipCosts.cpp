/*
 * Prices ship work at a town's yard and answers whether a ship or convoy may be built, repaired,
 * traded, armed, joined or sent out, reading the records and rule tables without changing them.
 * Ship prices start from the materials at the town's market, to which building, upgrading, selling
 * and offering add the type's own costs and a factor. Convoy figures run over the ship slots, skip
 * empty ones and reuse the single-ship routines, so both round hull and crew alike. The checks
 * test for missing records before they follow them, and most end by comparing a price with the
 * owner's money. Travel times share one pair of helpers that turn the path still ahead and a speed
 * into days.
 */
#include "shared/DbAccess/ShipCosts.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Shared::DbAccess {

using Database::GameDate;

namespace {

// Lower bound of a condition, which therefore does not reach 0 even for a wreck; shipHullRatio
// singles out the ship without hull points.
constexpr float kMinCondition = 0.01f;
constexpr float kMaxCondition = 1.0f;
constexpr float kExpeditionCondition = 0.9f;
// At this repair skill convoyRepairTime gives 0 days; below it each point takes off five percent.
constexpr std::uint32_t kFullSkill = 20;
constexpr std::uint32_t kExpeditionMinSkill = 3;
constexpr std::uint8_t kExpeditionMinShipType = 2;
constexpr std::uint32_t kMaxArmedShips = 3;
constexpr std::uint32_t kMaxGuardShips = 3;
constexpr std::uint32_t kRepairPricePerPoint = 100;
// The guild member's privileges are a bit mask, so the privilege's index is turned into its bit
// here.
constexpr std::uint32_t kExpeditionPrivilegeBit = 1u << Database::Guild::kPrivilegeExpedition;
// Bit of the convoy's flag word that keeps it from guarding a town.
constexpr std::uint16_t kConvoyNoGuardBit = 0x2;
// Minimum total guns for lending a convoy to a town, by the owner's rank.
constexpr std::uint32_t kGuardGunsByRank[] = {8, 8, 11, 14, 19, 22, 28, 28, 28, 28};

const ShipTypeData* shipTypeData(const DataMgr& rules, std::uint32_t shipType)
{
    return rules.shipType(shipType);
}

const Database::World* worldOf(const Database::Town& town)
{
    return town.getWorld();
}

// Gives 0 without a world. The callers treat a ship as busy while its value Q is at or above this
// time, so in a town without a world they refuse the ship.
std::uint32_t worldTime(const Database::Town& town)
{
    const Database::World* world = worldOf(town);
    return world != nullptr ? world->worldTime() : 0;
}

bool hasShipYard(const Database::Town* town)
{
    return town != nullptr && town->shipYard;
}

// The town the ship lies in: its convoy's when it sails in one, else its lay-up town.
const Database::Town* shipTown(const Database::Ship& ship)
{
    if (const Database::Convoy* convoy = ship.convoy()) {
        return convoy->getTown();
    }
    return ship.getTown();
}

// Rounds both values up before subtracting: 10,500 of maximum and 9,200 left are 11 - 10 = 1
// point. The difference is unsigned, so the hull must not exceed the maximum; needsRepair
// establishes that for the callers that charge money.
std::uint32_t missingHull(const Database::Ship& ship)
{
    return wholePoints(ship.maximumHitPoints()) - wholePoints(ship.hitPoints());
}

// The first comparison keeps the unsigned subtraction from wrapping when the hull is above its
// maximum. A difference of at least 1000 thousandths also means at least one whole missing point,
// so a ship that passes has a repair cost of 100 or more.
bool needsRepair(const Database::Ship& ship)
{
    return ship.maximumHitPoints() >= ship.hitPoints() &&
           ship.maximumHitPoints() - ship.hitPoints() >= kRepairThreshold;
}

// Takes the cost in 64 bits and needs a trader; money equal to the cost is enough.
bool canAfford(const Database::Trader* trader, std::int64_t cost)
{
    return trader != nullptr && trader->money() >= cost;
}

// An empty whole gives the lower bound instead of a division by zero. Otherwise 5 of 1000 is
// raised from 0.005 to 0.01, and a part above the whole is cut to 1.0.
float clampedRatio(std::uint32_t part, std::uint32_t whole)
{
    if (whole == 0) {
        return kMinCondition;
    }
    const float ratio = static_cast<float>(part) / static_cast<float>(whole);
    return std::clamp(ratio, kMinCondition, kMaxCondition);
}

// Prices are worked out in 64 bits and returned in 32, so a value out of range stops at the
// nearest limit instead of wrapping.
std::int32_t clampToMoney(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The cast drops the fraction: a skill of 2.9 counts as 2 and misses a minimum of 3.
std::uint32_t wholeSkill(const Database::Captain& captain, std::uint32_t skill)
{
    return static_cast<std::uint32_t>(captain.getSkill(skill));
}

} // namespace

// Rounds up, so a single thousandth left still counts as a point: 0 gives 0, 1 and 1000 give 1,
// 1001 gives 2. The sum is made in 64 bits because adding 999 near the top of the 32-bit range
// would wrap to a small number.
std::uint32_t wholePoints(std::uint32_t thousandths)
{
    return static_cast<std::uint32_t>((std::uint64_t{thousandths} + 999) / 1000);
}

// Sums the type's material slots at this town's market. -1 means that the type, the market or the
// world is missing, and callers have to tell it from a real price.
std::int32_t shipMaterialsCost(const DataMgr& rules, std::uint32_t shipType, const Database::Town& town)
{
    const ShipTypeData* type = shipTypeData(rules, shipType);
    const Database::TradeContainer* market = town.market();
    const Database::World* world = worldOf(town);
    if (type == nullptr || market == nullptr || world == nullptr) {
        return -1;
    }
    std::int32_t cost = 0;
    for (std::size_t i = 0; i < ShipTypeData::kMaterials; ++i) {
        const std::uint32_t good = type->materialGoods[i];
        const std::int16_t amount = type->materialAmounts[i];
        // Slots without a valid good or with no positive amount are passed over. The sign is
        // tested before the cast, as a negative amount would become a huge unsigned one.
        if (good < Database::kGoodCount && amount > 0) {
            cost += materialCost(rules, *world, good, *market, static_cast<std::uint32_t>(amount),
                                 ShortfallPrice::UnitPriceAtEmptyStock);
        }
    }
    return cost;
}

std::int32_t shipBuildCost(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType)
{
    const std::int32_t materials = shipMaterialsCost(rules, shipType, town);
    if (materials < 0) {
        return materials;
    }
    // A sum of 0 or more shows that shipMaterialsCost found the type, so the second lookup is used
    // without a null test.
    return materials + static_cast<std::int32_t>(shipTypeData(rules, shipType)->costs);
}

// Days grow with the square root of the capacity and shrink with the yard's level. Capacity 400 at
// level 45: two full steps of 20 give a divisor of 1.2, and 2.5 * 20 / 1.2 = 41.67 becomes 41
// days. 0 stands for an unknown type.
std::uint8_t shipBuildDuration(const DataMgr& rules, std::uint32_t shipType, const Database::ShipYard& yard)
{
    const ShipTypeData* type = shipTypeData(rules, shipType);
    if (type == nullptr) {
        return 0;
    }
    // Every 20 levels of the yard add a tenth to the divisor.
    const float steps = static_cast<float>(static_cast<std::int32_t>(0.05f * static_cast<float>(yard.byteA())));
    const float divisor = 1.0f + static_cast<float>(2.0f * 0.05f) * steps;
    const float days = 2.5f * std::sqrt(static_cast<float>(type->capacity)) / divisor;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(days));
}

std::int32_t shipRepairCost(const Database::Ship& ship)
{
    return static_cast<std::int32_t>(missingHull(ship) * kRepairPricePerPoint);
}

// One day plus the square root of the missing points, cut to whole days. With 30 points missing,
// 5.477 * 10 + 10 is 64.77, cut to 64, and 64 / 10 gives 6 days. An undamaged ship would still get
// 1 day, which is why convoyRepairTime asks needsRepair first.
std::uint32_t shipRepairTime(const Database::Ship& ship)
{
    const float tenths = std::sqrt(static_cast<float>(missingHull(ship))) * 10.0f + 10.0f;
    return static_cast<std::uint32_t>(tenths) / 10;
}

std::int32_t shipUpgradeCost(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType,
                             std::uint32_t level)
{
    std::int64_t cost = shipMaterialsCost(rules, shipType, town);
    if (cost >= 0) {
        cost += shipTypeData(rules, shipType)->costs;
    }
    // The level's percentage applies to materials and type costs together: 20,000 at 30 percent is
    // 6,000. A level outside the table leaves the full sum. The product is formed in 64 bits and
    // only the result is brought back to 32.
    if (level < rules.upgradeLevelCount()) {
        cost = cost * rules.pricePerCent(level) / 100;
    }
    return clampToMoney(cost);
}

// Crewmen for one gun times the guns the type carries at that level; 0 for an unknown type or
// level. shipUpgradeStats computes its gun crew the same way, so the two must change together.
std::uint32_t upgradeGunCrew(const DataMgr& rules, std::uint32_t shipType, std::uint32_t level)
{
    const ShipTypeData* type = shipTypeData(rules, shipType);
    if (type == nullptr || level >= rules.upgradeLevelCount()) {
        return 0;
    }
    return std::uint32_t{rules.crewmenAtGun()} * type->gunCount(level);
}

std::optional<ShipUpgradeStats> shipUpgradeStats(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level)
{
    const ShipTypeData* type = shipTypeData(rules, ship.type());
    if (type == nullptr || level >= rules.upgradeLevelCount()) {
        return std::nullopt;
    }
    ShipUpgradeStats stats;
    stats.guns = type->gunCount(level);
    // The maximum hull is taken over from the ship as it is; the level changes guns, gun crew and
    // capacity.
    stats.maximumHull = ship.maximumHitPoints();
    stats.gunCrew = std::uint32_t{stats.guns} * rules.crewmenAtGun();
    // capacityLoss takes a byte, so a level above 255 counts as no loss instead of being narrowed
    // to a different level.
    const std::int32_t loss = level <= 255 ? type->capacityLoss(static_cast<std::uint8_t>(level)) : 0;
    if (loss < static_cast<std::int32_t>(ship.capacity())) {
        stats.capacity = static_cast<std::uint16_t>(type->capacity - loss);
    }
    return stats;
}

// The building value in the ship's town, scaled by the hull that is left: 60 of 80 points of a
// ship worth 40,000 bring 30,000. Whole points are used for both hull values, and a maximum of 0
// is refused up front because it is the divisor. A ship in a convoy is valued at the convoy's
// town.
std::int32_t shipSalePrice(const DataMgr& rules, const Database::Ship& ship)
{
    const Database::Town* town = shipTown(ship);
    const std::uint32_t maximum = wholePoints(ship.maximumHitPoints());
    if (town == nullptr || ship.owner() == nullptr || maximum == 0) {
        return -1;
    }
    const std::int32_t materials = shipMaterialsCost(rules, ship.type(), *town);
    if (materials < 0) {
        return -1;
    }
    const auto value = static_cast<std::uint32_t>(materials) + shipTypeData(rules, ship.type())->costs;
    return static_cast<std::int32_t>(wholePoints(ship.hitPoints()) * value / maximum);
}

// Prices only ships that lie in a town with neither owner nor convoy. The factor depends on the
// ship's number alone, so repeated calls agree without storing it.
std::int32_t shipOfferPrice(const DataMgr& rules, const Database::Ship& ship)
{
    const Database::Town* town = ship.getTown();
    if (town == nullptr || ship.convoy() != nullptr || ship.owner() != nullptr || ship.maximumHitPoints() == 0) {
        return 0;
    }
    const std::int64_t cost = std::max(shipBuildCost(rules, *town, ship.type()), 0);
    // Read as signed, so a number with the top bit set turns negative and takes the fixed factor
    // of 1.75 below.
    const std::int64_t number = static_cast<std::int32_t>(ship.id());
    if (number < 1) {
        return clampToMoney(cost * 175 / 100);
    }
    // Fixed by the ship's number: between 1750 and 2250 thousandths of the building cost. In 64
    // bits: the number's square leaves 32 bits from number 46,341 on.
    const std::int64_t thousandths = (number % 10 + 1) * (number * number % 51) + 1750;
    // Number 7 gives 8 * (49 % 51) + 1750 = 2142 thousandths, so a building cost of 10,000 becomes
    // 21,420.
    return clampToMoney(cost * thousandths / 1000);
}

// Levels are gained one at a time: a ship at level 1 can only go to 2. Both the type's own limit
// and the size of the rule table must allow the level. Level 0 does not pass, as the next level is
// at least 1.
bool isNextUpgradeLevel(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level)
{
    const ShipTypeData* type = shipTypeData(rules, ship.type());
    return type != nullptr && level == std::uint32_t{ship.byteT()} + 1 && level <= type->upgradeLevels &&
           level < rules.upgradeLevelCount();
}

bool canUpgradeShip(const DataMgr& rules, const Database::Ship& ship, std::uint32_t level, bool free)
{
    // A ship in a convoy is handled where the convoy is docked, any other at its lay-up town. The
    // town may still be null here.
    const Database::Town* town = nullptr;
    if (const Database::Convoy* convoy = ship.convoy()) {
        if (!isConvoyDocked(*convoy)) {
            return false;
        }
        town = convoy->getTown();
    } else {
        town = ship.getTown();
    }
    // hasShipYard has to come first, since it rejects a null town before worldTime dereferences
    // it.
    if (!hasShipYard(town) || ship.owner() == nullptr || ship.valueQ() >= worldTime(*town) ||
        !isNextUpgradeLevel(rules, ship, level)) {
        return false;
    }
    // A free upgrade skips only the price; yard, owner, busy time and level have been checked by
    // now.
    if (free) {
        return true;
    }
    const std::int32_t cost = shipUpgradeCost(rules, *town, ship.type(), level);
    return cost >= 0 && canAfford(ship.owner(), cost);
}

bool canBuildShip(const DataMgr& rules, const Database::Town& town, std::uint32_t shipType,
                  const Database::Trader& trader)
{
    const Database::ShipYard* yard = town.shipYard.get();
    // The yard keeps its types in 16-bit words, so higher types are turned away before the shift.
    // Traders without player data cannot build.
    if (yard == nullptr || shipType >= 16 || !trader.playerData) {
        return false;
    }
    // Type 3 is bit 0x8, and it must be set in both words of the yard.
    const auto bit = static_cast<std::uint16_t>(1u << shipType);
    if ((yard->shortA() & bit) == 0 || (yard->shortB() & bit) == 0) {
        return false;
    }
    const std::int32_t cost = shipBuildCost(rules, town, shipType);
    return cost >= 0 && canAfford(&trader, cost);
}

// For a ship outside a convoy; one inside is covered by canRepairConvoy. With checkMoney false the
// answer tells whether a repair is possible at all, whatever the owner has.
bool canRepairShip(const Database::Ship& ship, bool checkMoney)
{
    const Database::Town* town = ship.getTown();
    if (ship.convoy() != nullptr || !hasShipYard(town) || ship.owner() == nullptr || !needsRepair(ship) ||
        ship.valueQ() >= worldTime(*town)) {
        return false;
    }
    return !checkMoney || canAfford(ship.owner(), shipRepairCost(ship));
}

bool canBuyShip(const DataMgr& rules, const Database::Trader& trader, const Database::Ship& ship)
{
    if (ship.convoy() != nullptr || !hasShipYard(ship.getTown()) || ship.owner() != nullptr) {
        return false;
    }
    // Only traders with player data have to show the money.
    return !trader.playerData || canAfford(&trader, shipOfferPrice(rules, ship));
}

// Ownership is compared by record identity. Ships in a convoy need it docked, as for an upgrade,
// and the yard must be in the town where the ship then lies.
bool canSellShip(const Database::Ship& ship, const Database::Trader& trader)
{
    if (ship.owner() != &trader) {
        return false;
    }
    const Database::Town* town = nullptr;
    if (const Database::Convoy* convoy = ship.convoy()) {
        if (!isConvoyDocked(*convoy)) {
            return false;
        }
        town = convoy->getTown();
    } else {
        town = ship.getTown();
    }
    return hasShipYard(town);
}

float shipCondition(const Database::Ship& ship)
{
    return clampedRatio(wholePoints(ship.hitPoints()), wholePoints(ship.maximumHitPoints()));
}

float shipHullRatio(const Database::Ship& ship)
{
    return ship.hitPoints() == 0 ? 0.0f : shipCondition(ship);
}

// Ships below the repair threshold cost nothing, the same test that convoyRepairTime uses. Two
// ships lacking 3 and 5 points cost 800 together.
std::int32_t convoyRepairCost(const Database::Convoy& convoy)
{
    std::int32_t cost = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (ship && needsRepair(*ship)) {
            cost += shipRepairCost(*ship);
        }
    }
    return cost;
}

// The ships are repaired side by side, so the slowest sets the time, and the captain's skill then
// shortens it.
std::uint32_t convoyRepairTime(const Database::Convoy& convoy)
{
    std::uint32_t longest = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (ship && needsRepair(*ship)) {
            longest = std::max(longest, shipRepairTime(*ship));
        }
    }
    const Database::Captain* captain = convoy.captain();
    if (captain == nullptr) {
        return longest;
    }
    const std::uint32_t skill = wholeSkill(*captain, kRepairSkill);
    // Besides giving 0 days at full skill, this keeps the unsigned subtraction below from
    // wrapping.
    if (skill >= kFullSkill) {
        return 0;
    }
    // Five percent less per skill point, raised to the next whole day.
    return ((kFullSkill - skill) * longest * 5 + 99) / 100;
}

bool canRepairConvoy(const Database::Convoy& convoy)
{
    if (!hasShipYard(convoy.getTown()) || convoy.owner() == nullptr) {
        return false;
    }
    const std::int32_t cost = convoyRepairCost(convoy);
    // A cost of 0 means that no ship reaches the repair threshold, so there is nothing to order.
    return cost > 0 && canAfford(convoy.owner(), cost);
}

// Needs both a docked state and an order from 0 to 2. A convoy guarding a town has order 5 and
// fails, so its ships can be neither upgraded nor sold.
bool isConvoyDocked(const Database::Convoy& convoy)
{
    // The record's mode is the convoy's state and its state the convoy's order.
    return (convoy.mode() == kConvoyStateNew || convoy.mode() == kConvoyStateDocked) && convoy.state() <= 2;
}

// Each ship is rounded up before adding: two hulls of 1,500 thousandths make 4 points, not 3.
// convoyMaxHullSum rounds in the same way, which keeps their ratio consistent.
std::uint32_t convoyHullSum(const Database::Convoy& convoy)
{
    std::uint32_t sum = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (ship) {
            sum += wholePoints(ship->hitPoints());
        }
    }
    return sum;
}

std::uint32_t convoyMaxHullSum(const Database::Convoy& convoy)
{
    std::uint32_t sum = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (ship) {
            sum += wholePoints(ship->maximumHitPoints());
        }
    }
    return sum;
}

// Divides the sums, so large ships weigh more: 10 of 20 and 80 of 80 points give 90 / 100 = 0.9,
// where an average per ship would be 0.75. A convoy without ships gets the lower bound 0.01.
float convoyCondition(const Database::Convoy& convoy)
{
    return clampedRatio(convoyHullSum(convoy), convoyMaxHullSum(convoy));
}

// The battle fields count only ships with the battle flag. A flagged ship of 10 guns and an
// unflagged one of 6 give 16 guns, 10 battle guns and a battle weight of 40.
ConvoyGunsAndCrew convoyGunsAndCrew(const Database::Convoy& convoy)
{
    ConvoyGunsAndCrew totals;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (!ship) {
            continue;
        }
        totals.guns += ship->valueByte();
        totals.crew += wholePoints(ship->valueR());
        totals.maximumCrew += ship->valueS();
        if (ship->flag()) {
            totals.battleWeight += 4u * ship->valueByte();
            totals.battleGuns += ship->valueByte();
        }
    }
    return totals;
}

// Each ship's type costs plus a wage for every started sailor: 30,200 thousandths count as 31.
// Only convoys of traders with player data cost anything, and one whose mover is not linked counts
// only when includeOffMap is set.
std::uint32_t convoyDailyCosts(const DataMgr& rules, const Database::Convoy& convoy, bool includeOffMap)
{
    const Database::Trader* owner = convoy.owner();
    if (owner == nullptr || !owner->playerData || (!includeOffMap && !convoy.mover().isLinked()) ||
        convoy.ships().empty()) {
        return 0;
    }
    const std::uint32_t wage = rules.tradeSystem.wage;
    std::uint32_t costs = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy.ships()) {
        if (!ship) {
            continue;
        }
        if (const ShipTypeData* type = shipTypeData(rules, ship->type())) {
            costs += static_cast<std::uint16_t>(type->dailyCosts);
        }
        // Outside the type test, so the crew is paid even when the ship's type is unknown.
        costs += wholePoints(ship->valueR()) * wage;
    }
    return costs;
}

namespace {

// From the mover's cell along the route points it has still to pass.
float remainingPathLength(const Database::Mover& mover)
{
    const Database::Route* route = mover.route();
    if (route == nullptr) {
        return 0.0f;
    }
    const auto& points = route->points();
    const auto distance = [](Database::SeaMapCell a, Database::SeaMapCell b) {
        // The coordinates are made signed before subtracting, so a leg towards smaller ones gives
        // a plain negative difference.
        const float dx = static_cast<float>(static_cast<std::int32_t>(a.x) - static_cast<std::int32_t>(b.x));
        const float dy = static_cast<float>(static_cast<std::int32_t>(a.y) - static_cast<std::int32_t>(b.y));
        return std::sqrt(dx * dx + dy * dy);
    };
    float length = 0.0f;
    Database::SeaMapCell from = mover.cell();
    // Starts at the mover's next point, not at the route's first. From cell (0,0) with (3,4) and
    // (3,10) ahead the length is 5 + 6 = 11; an index past the end leaves 0.
    for (std::size_t i = mover.routeIndex(); i < points.size(); ++i) {
        length += distance(from, points[i]);
        from = points[i];
    }
    return length;
}

// Speed times the map factor is the distance of one step, and the steps of a day make it cells per
// day. At 50 cells a day, 120 cells take 2.4 days. A product of 0 gives 0 days instead of a
// division by zero.
float daysAtSpeed(const DataMgr& rules, float length, float speed)
{
    const float cellsPerDay = speed * rules.seaMapSpeedFactor() * static_cast<float>(GameDate::kStepsPerDay);
    return cellsPerDay != 0.0f ? length / cellsPerDay : 0.0f;
}

} // namespace

// 0 covers a convoy that is off the map, standing still or without a route as well as one that has
// arrived, so it does not by itself prove arrival.
float convoyArrivalDays(const DataMgr& rules, const Database::Convoy& convoy)
{
    const Database::Mover& mover = convoy.mover();
    if (!mover.isLinked() || mover.speed() == 0.0f || mover.route() == nullptr) {
        return 0.0f;
    }
    return daysAtSpeed(rules, remainingPathLength(mover), mover.speed());
}

// A hold filled exactly to its capacity is not overloaded.
bool isConvoyOverloaded(const Database::Convoy& convoy)
{
    const Database::GoodsContainer* cargo = convoy.cargo();
    return cargo != nullptr && cargo->total() > cargo->capacity();
}

bool canJoinConvoy(const Database::Ship& ship, const Database::Convoy& convoy)
{
    // A ship already in a convoy may change to another of the same owner at the same place; its
    // present convoy is refused.
    if (const Database::Convoy* own = ship.convoy()) {
        return own != &convoy && own->owner() == convoy.owner() && own->location() == convoy.location();
    }
    const Database::Hideout* location = ship.layUpLocation();
    if (location == nullptr || ship.owner() != convoy.owner() || location != convoy.location() ||
        convoy.mode() == 1) {
        return false;
    }
    const Database::World* world = location->getWorld();
    // The comparison is strict: a ship busy until step 500 can join from step 501.
    return ship.valueQ() < (world != nullptr ? world->worldTime() : 0);
}

bool isShipConvoyAt(const Database::Ship& ship, const Database::Town& town)
{
    return ship.convoy() != nullptr && ship.convoy()->location() == &town;
}

std::uint32_t soleShipCargoState(const Database::Ship& ship)
{
    const Database::Convoy* convoy = ship.convoy();
    if (convoy == nullptr || convoy->ships().size() != 1) {
        return 0;
    }
    const Database::GoodsContainer* cargo = convoy->cargo();
    return cargo != nullptr && cargo->total() > 0 ? 1 : 2;
}

// Armed here means carrying the battle flag, not merely having guns.
std::uint32_t countArmedShips(const Database::Convoy& convoy)
{
    return convoy.countFlaggedShips();
}

ArmingCheck shipArmingCheck(bool wanted, const Database::Ship& ship)
{
    // Comes first, so asking for the present setting reports Unchanged whatever else would forbid
    // a change.
    if (ship.flag() == wanted) {
        return ArmingCheck::Unchanged;
    }
    const Database::Convoy* convoy = ship.convoy();
    if (convoy == nullptr) {
        return ArmingCheck::NoConvoy;
    }
    if (wanted) {
        if (ship.valueByte() == 0) {
            return ArmingCheck::NoGuns;
        }
        // The ship itself is not flagged yet, so the count covers the others: with two armed it
        // becomes the third, with three it is refused.
        return countArmedShips(*convoy) >= kMaxArmedShips ? ArmingCheck::TooManyArmed : ArmingCheck::Allowed;
    }
    const std::uint32_t state = convoy->mode();
    const std::uint32_t order = convoy->state();
    // Refused however many ships are armed, because canConvoyGuardTown requires every ship of a
    // guarding convoy to be flagged.
    if (order == kConvoyOrderGuarding) {
        return ArmingCheck::LastArmedNeeded;
    }
    const bool dutyNeedsArms = state == kConvoyStateBlockading || state == 8 || state == kConvoyStateBattle ||
                               order == 4 || order == 6 || order == 8;
    // The ship being disarmed is itself in the count, so 1 means it is the last one.
    if (dutyNeedsArms && countArmedShips(*convoy) <= 1) {
        return ArmingCheck::LastArmedNeeded;
    }
    return ArmingCheck::Allowed;
}

// The town must have no defence convoy yet and the convoy must lie there. The convoy needs enough
// guns for its owner's rank, at most three ships, and each ship flagged, gunned and fully crewed.
bool canConvoyGuardTown(const Database::Convoy& convoy, const Database::Town& town)
{
    const Database::Trader* owner = convoy.owner();
    if (town.defenceConvoy || convoy.location() != &town || owner == nullptr || owner->rank() <= 1 ||
        (convoy.flagWord() & kConvoyNoGuardBit) != 0) {
        return false;
    }
    // Ranks past the table use its last entry: rank 3 needs 14 guns, rank 12 is read as 9 and
    // needs 28. Ranks 0 and 1 were refused above, so the first two entries are not reached.
    const std::size_t rank = std::min<std::size_t>(owner->rank(), std::size(kGuardGunsByRank) - 1);
    if (convoy.shipValueSum() < kGuardGunsByRank[rank] || convoy.ships().size() > kMaxGuardShips) {
        return false;
    }
    return std::all_of(convoy.ships().begin(), convoy.ships().end(), [](const Core::RefPtr<Database::Ship>& ship) {
        // The crew is rounded up before the comparison, so 19,001 thousandths fill a maximum of
        // 20.
        return ship && ship->flag() && ship->valueByte() > 0 && wholePoints(ship->valueR()) >= ship->valueS();
    });
}

// Reports the first obstacle in the order of the tests, not of the enum values: privilege,
// captain, condition, ships, then state. The privilege is looked up in the guild of the owner's
// home town, wherever the convoy is.
ExpeditionCheck canStartExpedition(const Database::Convoy& convoy)
{
    const Database::Trader* owner = convoy.owner();
    if (owner == nullptr || !owner->playerData || !owner->homeTown || !owner->homeTown->guild) {
        return ExpeditionCheck::NoPrivilege;
    }
    const Database::GuildMember* member = owner->homeTown->guild->findMember(owner);
    if (member == nullptr || (member->privileges & kExpeditionPrivilegeBit) == 0) {
        return ExpeditionCheck::NoPrivilege;
    }
    const Database::Captain* captain = convoy.captain();
    if (captain == nullptr || wholeSkill(*captain, kExpeditionSkill) < kExpeditionMinSkill) {
        return ExpeditionCheck::NoCaptain;
    }
    // An empty convoy has condition 0.01 and ends here, before the ship test, which would find
    // nothing wrong with it.
    if (convoyCondition(convoy) < kExpeditionCondition) {
        return ExpeditionCheck::PoorCondition;
    }
    const bool badShip = std::any_of(convoy.ships().begin(), convoy.ships().end(),
                                     [](const Core::RefPtr<Database::Ship>& ship) {
                                         return !ship || ship->type() < kExpeditionMinShipType;
                                     });
    if (badShip) {
        return ExpeditionCheck::BadShips;
    }
    const std::uint32_t state = convoy.mode();
    // Every state from battle upward counts as busy, not just battle itself.
    if (state == kConvoyStateBlockading || state >= kConvoyStateBattle) {
        return ExpeditionCheck::Busy;
    }
    return ExpeditionCheck::Allowed;
}

float convoyPathDays(const DataMgr& rules, const Database::Trek& trek, const LandRouteGraph& graph)
{
    // A town battle runs in the town.
    constexpr std::uint32_t kTownBattleFlag = 0x4000;
    const float speed = trek.mover().speed();
    if (speed == 0.0f) {
        return 0.0f;
    }
    // A target that is not a town becomes null here, like a missing one.
    const auto* target = dynamic_cast<const Database::Town*>(trek.recordX());
    float length = 0.0f;
    if (const Database::Town* location = trek.location()) {
        if (target == nullptr || target == location) {
            return 0.0f;
        }
        // Only a direct link into the battle gives 0; with towns in between the full distance is
        // still counted.
        if (graph.isDirect(location->index, target->index) && (target->status.flagWord & kTownBattleFlag) != 0) {
            return 0.0f;
        }
        length = graph.distance(location->index, target->index);
    } else {
        // On the road the length is the rest of the present route plus the links from its end to
        // the target. Without a town target or a known countryway only the rest of the route
        // counts.
        length = remainingPathLength(trek.mover());
        // Land route 2k runs from countryway k's first town to its second, 2k + 1 back.
        const std::int32_t route = trek.valueAA();
        const CountrywayEntry* way = route >= 0 ? rules.landRoutes.countryway(route / 2) : nullptr;
        if (way != nullptr && target != nullptr) {
            // Both directions share way route / 2: route 6 is way 3 ending at townB, route 7 the
            // same way ending at townA. Nothing is added when that end is already the target.
            const std::uint8_t end = (route & 1) != 0 ? way->townA : way->townB;
            if (end != target->index) {
                length += graph.distance(end, target->index);
            }
        }
    }
    return daysAtSpeed(rules, length, speed);
}

// With standing 0.5, 10 hired lately and 50 idle, the share is 0.5 * 60 = 30, which leaves 20.
// Counting the recent hires in the total keeps the share steady as sailors move from idle to
// hired. Without a reputation entry the standing is 0, so the result is 0 or negative.
std::int32_t hireableSailors(const Database::Trader& trader, const Database::Town& town)
{
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    const float standing = entry != nullptr ? entry->factor : 0.0f;
    const std::uint32_t hiredLately = town.stateValue();
    const Database::TradeContainer* market = town.market();
    const std::uint64_t idle = market != nullptr ? market->sailors() : 0;
    const std::int32_t share = truncateToInt(standing * static_cast<float>(hiredLately + idle));
    // The subtraction runs in signed 64 bits to allow a negative result. Only the lower end needs
    // a limit, since a 32-bit share less an unsigned number cannot exceed the upper one.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{share} - hiredLately, INT32_MIN));
}

std::uint32_t trekGuardLimit(const Database::Trek& trek)
{
    constexpr std::uint32_t kGuardsPerCart = 5;
    constexpr std::uint32_t kCartsForMostGuards = 10000;
    constexpr std::uint32_t kMostGuards = 50000;
    const std::uint32_t carts = trek.cartCount();
    // The cart count is compared before multiplying, so a huge count cannot overflow: 9,999 carts
    // give 49,995 guards, 10,000 or more give 50,000.
    return carts < kCartsForMostGuards ? carts * kGuardsPerCart : kMostGuards;
}

} // namespace Shared::DbAccess
