/*
 * Prices carts, buildings and upgrades at a town's market, decides what may be built there, and
 * counts the buildings of an office or a row. A price is a fixed sum from the rule tables plus the
 * market cost of the materials, added up slot by slot. Permissions work in two stages: the state
 * functions turn trader and town into a set of bits, and canTraderBuild tests the bits that matter
 * for the type. buildingTypeAllowed looks at the town alone, without regard to the trader.
 */
#include "shared/DbAccess/BuildingCosts.h"

#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Office.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/CostRecord.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Shared::DbAccess {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr std::uint32_t kMaxLinked = 8;
// The guild constants are bit positions, so they are shifted into masks before being tested
// against a member's privileges.
constexpr std::uint32_t kBaseProductionBit = 1u << Database::Guild::kPrivilegeBaseProduction;
constexpr std::uint32_t kRegionalProductionBit = 1u << Database::Guild::kPrivilegeRegionalProduction;
constexpr std::uint32_t kMinMonumentWealth = 5;
constexpr float kMinMonumentStanding = 0.995f;
// Bit of the church byte: the church is a minster.
constexpr std::uint8_t kMinsterBit = 0x1;
// Bit of the town status flags: no coinage may be built.
constexpr std::uint32_t kNoCoinageFlag = 0x10;
// Row link slots.
constexpr std::size_t kLeftLink = 0;
constexpr std::size_t kRightLink = 1;

// Upgrade cost records in the trade system's order.
enum class UpgradeKey : std::uint32_t { Minster = 0, Dome = 1, School = 2, ShipYard = 3 };

// The building variant of the shortfall rule over the record's four materials.
std::int32_t recordMaterials(const DataMgr& rules, const CostRecord& record, const Database::TradeContainer& market,
                             const Database::World& world)
{
    std::int32_t cost = 0;
    for (std::size_t i = 0; i < record.goods.size(); ++i) {
        // Unused slots hold kNoGood or amount 0 and must not reach the price calculation.
        if (record.goods[i] < Database::kNoGood && record.amounts[i] > 0) {
            cost += DbAccess::materialCost(rules, world, record.goods[i], market, record.amounts[i],
                                           ShortfallPrice::EmptyStockPrice);
        }
    }
    return cost;
}

bool isResident(const Database::Trader& trader, const Database::Town& town)
{
    return town.getResidentTrader() == &trader;
}

bool townHasBuildingType(const Database::Town& town, std::uint32_t buildingType)
{
    return std::any_of(town.buildings.begin(), town.buildings.end(),
                       [buildingType](const Core::RefPtr<Database::Building>& building) {
                           return building && building->type == buildingType;
                       });
}

const Database::GuildMember* guildMember(const Database::Trader& trader, const Database::Town& town)
{
    // Null stands both for a town without a guild and for a trader who is not in it; the state
    // functions report either as kStateNoMember.
    return town.guild ? town.guild->findMember(&trader) : nullptr;
}

// Bits set in the state but not named by the caller are ignored, which lets one state serve
// building types with different demands.
bool hasNone(std::uint32_t state, std::uint32_t bits)
{
    return (state & bits) == 0;
}

} // namespace

std::int32_t cartGoodsCost(const DataMgr& rules, const Database::Town& town)
{
    const Database::TradeContainer* market = town.market();
    const Database::World* world = town.getWorld();
    const TradeSystemData& trade = rules.tradeSystem;
    // Without a market or a world no goods can be priced and the result is 0, so cartBuildCost
    // then returns the worker cost alone.
    if (market == nullptr || world == nullptr) {
        return 0;
    }
    std::int32_t cost = 0;
    for (std::size_t i = 0; i < trade.cart.constructionGoods.size(); ++i) {
        const std::uint32_t good = trade.cart.constructionGoods[i];
        const std::uint32_t amount = trade.cart.constructionAmounts[i];
        if (good < Database::kNoGood && amount > 0) {
            // Carts price a shortfall by UnitPriceAtEmptyStock, while buildings use
            // EmptyStockPrice in recordMaterials; the two are separate rules and should not be
            // merged.
            cost += DbAccess::materialCost(rules, *world, good, *market, amount, ShortfallPrice::UnitPriceAtEmptyStock);
        }
    }
    return cost;
}

std::int32_t cartBuildCost(const DataMgr& rules, const Database::Town& town)
{
    const TradeSystemData& trade = rules.tradeSystem;
    const std::int32_t worker = static_cast<std::int32_t>(trade.cart.constructionCostsWorker);
    return worker + cartGoodsCost(rules, town);
}

std::uint8_t cartBuildDuration(const DataMgr& rules)
{
    const TradeSystemData& trade = rules.tradeSystem;
    const float capacity = static_cast<float>(trade.cart.capacity);
    // Days grow with the square root of the capacity, and the fraction is dropped: capacity 100
    // gives 0.5 * 2.5 * 10 = 12.5, returned as 12. Capacity 0 gives 0 days.
    const float days = 0.5f * (2.5f * std::sqrt(capacity));
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(days));
}

std::int32_t cartRefund(const DataMgr& rules, const Database::Town& town)
{
    const TradeSystemData& trade = rules.tradeSystem;
    const std::uint32_t worker = trade.cart.constructionCostsWorker;
    const std::uint32_t duration = cartBuildDuration(rules);
    // A duration of 0 would divide by zero below, so the whole worker cost is returned instead.
    if (duration == 0) {
        return static_cast<std::int32_t>(worker);
    }
    // The refund is the worker cost in proportion to the countdown over the full duration: cost
    // 100, countdown 5 and duration 12 give 500 / 12, cut to 41. The goods are not part of it.
    return static_cast<std::int32_t>(worker * town.cartOrders.countdown / duration);
}

std::int32_t materialCost(const DataMgr& rules, const CostRecord& record, const Database::TradeContainer& market,
                          const Database::World& world)
{
    const std::uint32_t difficulty = world.difficulty();
    // A difficulty beyond the money table adds no money, but the materials are still charged.
    const std::int32_t money = difficulty < record.money.size() ? record.money[difficulty] : 0;
    return money + recordMaterials(rules, record, market, world);
}

std::int32_t buildingCost(const DataMgr& rules, std::uint32_t buildingType, const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    const Database::TradeContainer* market = town.market();
    const TradeSystemData& trade = rules.tradeSystem;
    // Failure is -1 here and not 0, because 0 could be the true price of a record without money or
    // materials.
    if (buildingType >= BuildingType::kCount || world == nullptr || market == nullptr) {
        return -1;
    }
    const CostRecord* record = trade.constructionCost(buildingType);
    if (record == nullptr) {
        return -1;
    }
    return materialCost(rules, *record, *market, *world);
}

std::int32_t upgradeBuildingCost(const DataMgr& rules, std::uint32_t buildingType, const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    const Database::TradeContainer* market = town.market();
    const TradeSystemData& trade = rules.tradeSystem;
    if (world == nullptr || market == nullptr) {
        return 0;
    }
    UpgradeKey key{};
    switch (buildingType) {
    case BuildingType::kTownChurch:
        // The church has two upgrade records, and the minster bit of the stage byte picks between
        // them.
        key = (town.status.buildingStage & kMinsterBit) != 0 ? UpgradeKey::Minster : UpgradeKey::Dome;
        break;
    case BuildingType::kTownShipyard:
        key = UpgradeKey::ShipYard;
        break;
    case BuildingType::kTownSchool:
        key = UpgradeKey::School;
        break;
    default:
        return 0;
    }
    // The key's number is the index into upgradeCosts, so the order of UpgradeKey must stay in
    // step with the order of those records.
    return materialCost(rules, trade.upgradeCosts[static_cast<std::size_t>(key)], *market, *world);
}

// Ownership depends on the type: some town buildings go with being the town's resident trader,
// production and trader buildings with owning the office they are attached to. A building without
// a town or an office simply fails that half of the test.
bool buildingBelongsTo(const Database::Building& building, const Database::Trader& trader)
{
    const Database::Town* town = building.town.get();
    const bool resident = town != nullptr && isResident(trader, *town);
    const bool ownOffice = building.office && building.office->owner.get() == &trader;
    const std::uint32_t type = building.type;
    // The defence types are tested as a number range, so a type numbered between the two ends
    // would fall under this rule as well.
    if (type == BuildingType::kTownChapel || type == BuildingType::kTownHospital ||
        type == BuildingType::kTownCoinage ||
        (type >= BuildingType::kDefenseSentryTower && type <= BuildingType::kDefenseFortifiedTowerWall)) {
        return resident;
    }
    if (type >= BuildingType::kTownFountainSmall && type <= BuildingType::kTownSquare) {
        // Fountains and squares accept either link, since the resident or the owner of the
        // attached office may hold them.
        return resident || ownOffice;
    }
    if (type < BuildingType::kProductionCount || type == BuildingType::kTraderDepot ||
        type == BuildingType::kTraderHousing) {
        return ownOffice;
    }
    return false;
}

// Returns the first obstacle met, in the order membership, office, base privilege, regional
// privilege. A trader outside the guild therefore gets just kStateNoMember, even if an office is
// lacking too, and callers must test the earlier bits along with the one they care about.
std::uint32_t productionPrivilegeState(const Database::Trader& trader, const Database::Town& town)
{
    const Database::GuildMember* member = guildMember(trader, town);
    if (member == nullptr) {
        return kStateNoMember;
    }
    if (trader.findOffice(&town) == nullptr) {
        return kStateNoOffice;
    }
    if ((member->privileges & kBaseProductionBit) == 0) {
        // This value is 0x18 and so carries the regional bit 0x10 too: a member without the base
        // privilege is refused regional production even if the regional privilege is held.
        return kStateNoBaseProduction;
    }
    return (member->privileges & kRegionalProductionBit) != 0 ? kStateAllowed : kStateNoRegionalProduction;
}

std::uint32_t guildOfficeState(const Database::Trader& trader, const Database::Town& town)
{
    if (guildMember(trader, town) == nullptr) {
        return kStateNoMember;
    }
    return trader.findOffice(&town) == nullptr ? kStateNoOffice : kStateAllowed;
}

// Checks residence, then an existing monument, then wealth and standing, and returns at the first
// failure; the later conditions are not reported.
std::uint32_t publicBuildingState(const Database::Trader& trader, const Database::Town& town)
{
    if (!isResident(trader, town)) {
        return kStateNotResident;
    }
    if (townHasBuildingType(town, BuildingType::kTownMonument)) {
        return kStateMonumentStands;
    }
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    // Wealth is compared as a whole number and must exceed 5, so 6 is the lowest that passes. A
    // trader without a reputation entry for the town counts as not esteemed.
    if (entry != nullptr && static_cast<std::int32_t>(town.wealth()) > static_cast<std::int32_t>(kMinMonumentWealth) &&
        entry->factor >= kMinMonumentStanding) {
        return kStateAllowed;
    }
    return kStateNotEsteemed;
}

bool canTraderBuild(std::uint32_t buildingType, const Database::Town& town, const Database::Trader& trader)
{
    const std::uint32_t type = buildingType;
    if (type <= BuildingType::kProdMead || type == BuildingType::kProdClothes) {
        // Base goods test bit 0x8 alone, so a member who lacks only the regional privilege (state
        // 0x10) may still build these.
        return hasNone(productionPrivilegeState(trader, town), kStateNoMember | kStateNoOffice | kStateNoBaseProductionBit);
    }
    if (type < BuildingType::kProductionCount) {
        return hasNone(productionPrivilegeState(trader, town), kStateNoMember | kStateNoOffice | kStateNoRegionalProduction);
    }
    switch (type) {
    case BuildingType::kTownChurch:
        return isResident(trader, town) && town.status.buildingStage == 0;
    case BuildingType::kTownShipyard:
        return isResident(trader, town) && !town.shipYard;
    case BuildingType::kTownTavern:
        return isResident(trader, town) && !townHasBuildingType(town, BuildingType::kTownTavern);
    case BuildingType::kTownMonument:
        return hasNone(publicBuildingState(trader, town), kStateNotResident | kStateNotEsteemed | kStateMonumentStands);
    case BuildingType::kTownCartDepot:
        // The one case that asks nothing of the trader: a town without a cart depot is enough.
        return !townHasBuildingType(town, BuildingType::kTownCartDepot);
    case BuildingType::kTownChapel:
    case BuildingType::kTownHospital:
    case BuildingType::kTownSchool:
    case BuildingType::kTownCoinage:
    case BuildingType::kDefenseSentryTower:
    case BuildingType::kDefenseSentryTowerWall:
    case BuildingType::kDefenseFortifiedTower:
    case BuildingType::kDefenseFortifiedTowerWall:
    case BuildingType::kDefenseWall:
        // Only residence is tested. The state may also report a standing monument or low esteem,
        // and neither bars these types.
        return hasNone(publicBuildingState(trader, town), kStateNotResident);
    case BuildingType::kTownFountainSmall:
    case BuildingType::kTownFountainBig:
    case BuildingType::kTownSquare:
        return hasNone(guildOfficeState(trader, town), kStateNoMember | kStateNoOffice);
    case BuildingType::kTraderOffice:
        // A trader without an office has state kStateNoOffice here, which is deliberately left out
        // of the mask, as having no office is the condition for building one.
        return hasNone(productionPrivilegeState(trader, town), kStateNoMember) && trader.findOffice(&town) == nullptr;
    case BuildingType::kTraderDepot:
    case BuildingType::kTraderHousing:
        return hasNone(productionPrivilegeState(trader, town), kStateNoMember | kStateNoOffice);
    default:
        return false;
    }
}

bool buildingTypeAllowed(std::uint32_t buildingType, const Database::Town& town)
{
    const std::uint32_t type = buildingType;
    if (type < BuildingType::kProductionCount) {
        const Database::World* world = town.getWorld();
        // Production types are looked up in the world's marker index, in the row of the town's
        // index; a town without a world allows none of them.
        return world != nullptr && world->markerIndex().townKeys().findInRow(town.index, type);
    }
    switch (type) {
    case BuildingType::kTownChurch:
        return town.status.buildingStage == 0;
    case BuildingType::kTownShipyard:
        return !town.shipYard;
    case BuildingType::kTownSchool:
        // The school byte is the town's university state.
        return town.status.universityState == 0;
    case BuildingType::kTownCoinage:
        return (town.status.flagWord & kNoCoinageFlag) == 0;
    case BuildingType::kTownTavern:
    case BuildingType::kTownMonument:
    case BuildingType::kTownTrekSquare:
    case BuildingType::kTownCartSquare:
    case BuildingType::kTownCartDepot:
    case BuildingType::kTownChapel:
    case BuildingType::kTownFountainSmall:
    case BuildingType::kTownFountainBig:
    case BuildingType::kTownSquare:
    case BuildingType::kTownHospital:
    case BuildingType::kDefenseGate:
    case BuildingType::kDefenseSentryTower:
    case BuildingType::kDefenseSentryTowerWall:
    case BuildingType::kDefenseFortifiedTower:
    case BuildingType::kDefenseFortifiedTowerWall:
    case BuildingType::kTraderOffice:
    case BuildingType::kTraderDepot:
    case BuildingType::kTraderHousing:
        return true;
    default:
        return false;
    }
}

bool isPredefinedSiteType(std::uint32_t buildingType)
{
    return (buildingType >= BuildingType::kTownMarketStand && buildingType <= BuildingType::kLastPredefined) ||
           buildingType == BuildingType::kTraderOffice;
}

std::uint32_t officeWorkerTotal(const Database::Office& office)
{
    std::uint32_t total = 0;
    for (std::uint16_t workers : office.settings.worker) {
        total += workers;
    }
    return total;
}

// Adds up the worker maxima, where officeWorkerTotal adds the workers themselves, and accepts a
// null office.
std::uint32_t officeSlotTotal(const Database::Office* office)
{
    std::uint32_t total = 0;
    if (office != nullptr) {
        for (std::uint16_t value : office->settings.workerMax) {
            total += value;
        }
    }
    return total;
}

// Works from the slots' worker maxima and the rule table, not from the office's building list, so
// the result follows the settings.
std::uint32_t officeBuildingCount(const DataMgr& rules, const Database::Office& office, std::uint32_t good)
{
    const TradeSystemData& trade = rules.tradeSystem;
    std::uint32_t count = 0;
    for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint32_t slotGood = office.settings.slotGood[slot];
        // The size test guards the table lookup below. It also drops slots without a good when
        // kAllGoods is asked for, since that value equals kNoGood.
        if ((good != kAllGoods && slotGood != good) || slotGood >= trade.workersPerBuilding.size()) {
            continue;
        }
        const std::uint32_t perBuilding = trade.workersPerBuilding[slotGood];
        if (perBuilding != 0) {
            // The division is cut per slot, before adding: two slots with a maximum of 30 at 20
            // workers per building give 1 + 1 = 2, not 60 / 20 = 3.
            count += office.settings.workerMax[slot] / perBuilding;
        }
    }
    return count;
}

// Buildings that are neither production nor housing, such as depots, enter neither count, and so
// are missing from countOfficeBuildings too. Those under construction are included.
OfficeBuildingSplit splitOfficeBuildings(const Database::Office& office)
{
    OfficeBuildingSplit split;
    for (const Core::RefPtr<Database::Building>& building : office.buildings) {
        if (!building) {
            continue;
        }
        if (building->type < BuildingType::kProductionCount) {
            ++split.production;
        } else if (building->type == BuildingType::kTraderHousing) {
            ++split.housing;
        }
    }
    return split;
}

std::uint32_t countOfficeBuildings(const Database::Office& office)
{
    const OfficeBuildingSplit split = splitOfficeBuildings(office);
    return split.production + split.housing;
}

std::uint32_t countDistinctLinks(const Database::Building& building)
{
    std::vector<const Database::Building*> found{&building};
    // The list is both the queue and the record of what was visited, so links that lead back are
    // not followed twice. It grows during the loop, which is why it is walked by index.
    for (std::size_t i = 0; i < found.size() && found.size() < kMaxLinked; ++i) {
        for (const Core::RefPtr<Database::Building>& link : found[i]->links) {
            // The limit is tested again here because one building's links could otherwise push the
            // list past 8.
            if (link && found.size() < kMaxLinked && std::find(found.begin(), found.end(), link.get()) == found.end()) {
                found.push_back(link.get());
            }
        }
    }
    return static_cast<std::uint32_t>(found.size());
}

namespace {

// Neighbours met walking from the building through `ahead`, each expected to link back through
// `back`; the walk counts a neighbour that does not and stops after it.
std::uint32_t rowWalk(const Database::Building& building, std::size_t ahead, std::size_t back)
{
    std::uint32_t count = 0;
    const Database::Building* previous = &building;
    const Database::Building* current = building.links[ahead].get();
    // Coming back to the start ends a closed ring. The back-link test below stops other circles: a
    // building met a second time would need two different predecessors in its single back slot.
    while (current != nullptr && current != &building) {
        ++count;
        if (current->links[back].get() != previous) {
            break;
        }
        previous = current;
        current = current->links[ahead].get();
    }
    return count;
}

} // namespace

// The building counts once and each side adds its neighbours: two to the right and one to the left
// give 1 + 2 + 1 = 4.
std::uint32_t buildingRowLength(const Database::Building& building)
{
    return 1 + rowWalk(building, kRightLink, kLeftLink) + rowWalk(building, kLeftLink, kRightLink);
}

} // namespace Shared::DbAccess
