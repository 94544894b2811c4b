/*
 * Answers questions about a town's growth, goods, poor relief, offices, fire cover and taxes from
 * the rule tables and the objects passed in, keeping nothing between calls. The growth functions
 * share one table of wanted and finished buildings. Demand and supply walk the same offices and
 * production slots with the same helpers, so their figures can be compared. Amounts are summed in
 * 64-bit units and become barrels only at the end.
 */
#include "shared/DbAccess/TownRules.h"

#include "core/Report.h"
#include "database/Events/Event.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Truncate.h"

#include <cmath>

namespace Shared::DbAccess {

namespace BuildingType = Database::BuildingType;

namespace {

// There is no step beyond this level, so it also bounds the index into the three-entry upgrade
// tables.
constexpr std::int32_t kTopLevel = 3;
constexpr std::uint8_t kFirstLevelBuilding = BuildingType::kTownHall;
constexpr std::uint8_t kLastLevelBuilding = BuildingType::kLastPredefined;
constexpr std::uint32_t kFullExpansion = 50;
constexpr std::uint32_t kPetitionEvent = 5;
constexpr std::uint32_t kPoorReliefEvent = 6;
// This and the shift below must change together: 1024 is 1 shifted left by 10, so a full factor
// cancels out exactly in output().
constexpr std::uint64_t kFullFactor = 1024;
constexpr std::uint32_t kFullFactorShift = 10;
constexpr std::uint32_t kRawAmountShift = 6; // raw amounts are 64ths

// Goods whose demand a disaster raises, with the status bit of the disaster.
struct DisasterGoods {
    std::uint32_t statusBit;
    std::initializer_list<std::uint32_t> goods;
};

// A quantity in barrels; a barrel size of 0 is reported and gives 0.
std::uint32_t inBarrels(std::uint64_t units, std::uint64_t divisor, const char* function)
{
    if (divisor == 0) {
        CORE_REPORT(DataMgr::kRuleTableErrorCode, function, "the barrel size (\"1Fass\") is 0; amount 0 taken");
        return 0;
    }
    return static_cast<std::uint32_t>(units / divisor);
}

std::uint32_t barrelSize(const DataMgr& rules)
{
    return rules.tradeSystem.barrelSize;
}

// Decides whose workshops enter the town's demand and supply: those of the town trader and of
// computer merchants. Offices without an owner or with another kind of owner are left out.
bool countsForTown(const Database::Office& office)
{
    return office.owner && (office.owner->kind == Database::Trader::kTownTrader ||
                            office.owner->kind == Database::Trader::kComputerMerchant);
}

// The share (of 1024) at which the town's status lets a production type work.
std::uint16_t statusFactor(const Database::Town& town, std::uint32_t type)
{
    // Two groups of production types react to different status types, and then the status value
    // itself becomes the factor. Any other pairing works at the full 1024.
    const std::uint8_t statusType = TownValues::statusType(town);
    switch (type) {
    case 2:
    case 3:
    case 18:
        return statusType >= 6 && statusType <= 10 ? TownValues::statusValue(town) : kFullFactor;
    case 4:
    case 6:
    case 17:
        return statusType == 0 ? TownValues::statusValue(town) : kFullFactor;
    default:
        return kFullFactor;
    }
}

// The workers of a slot; while the town is besieged only those its working buildings hold.
std::uint32_t slotWorkers(const Database::Town& town, const Database::Office& office, std::uint32_t slot,
                          const BuildingCostRules& costs)
{
    const std::uint32_t workers = office.settings.worker[slot];
    if (!TownValues::battleRunning(town)) {
        return workers;
    }
    // The stored worker count goes in along with the slot's good, and the result may be smaller;
    // townGoodsSupply compares the two to flag a lowered good.
    return costs.buildingWorkplaces(office, office.settings.slotGood[slot], workers);
}

// What workers at a factor make per step, before the barrel division.
std::uint64_t output(std::uint64_t workers, std::uint64_t factor, std::uint64_t perWorker)
{
    // Multiplying before the shift keeps the fraction until the end: 10 workers at factor 512
    // making 3 each give 15360, shifted to 15. Shifting the factor first would turn 512 into 0.
    return (workers * factor * perWorker) >> kFullFactorShift;
}

// Sets each entry's good to its own index, so callers can address list[good] directly and goods
// with no amount still appear.
TownGoodsList emptyList()
{
    TownGoodsList list;
    for (std::uint32_t good = 0; good < list.size(); ++good) {
        list[good].good = static_cast<std::uint8_t>(good);
    }
    return list;
}

// The predefined buildings the town's next level asks for, and those of them the town has
// finished; none asked for from level 2 on.
struct LevelBuildings {
    // Both arrays are indexed by the building type itself, so the entries below the first level
    // building stay false.
    std::array<bool, kLastLevelBuilding + 1> wanted = {};
    std::array<bool, kLastLevelBuilding + 1> finished = {};
};

LevelBuildings levelBuildings(const DataMgr& rules, const Database::Town& town)
{
    LevelBuildings result;
    const std::int32_t level = TownValues::level(town);
    // With nothing wanted, missingLevelBuilding finds no gap and townExpansionProgress reports the
    // full 50.
    if (level >= 2) {
        return result;
    }
    for (std::uint32_t type = kFirstLevelBuilding; type <= kLastLevelBuilding; ++type) {
        const std::uint8_t minimum = rules.buildings.townType[type];
        // The minimum is compared with the level the town is heading for: at level 0, buildings
        // with a minimum of 0 or 1 are wanted. Types marked as having no town type are never
        // wanted.
        result.wanted[type] = minimum != BuildingData::kNoTownType && level + 1 >= minimum;
    }
    for (const auto& building : town.buildings) {
        // The range test must come before the type is used as an index. Several finished buildings
        // of one type count once.
        if (building && building->type >= kFirstLevelBuilding && building->type <= kLastLevelBuilding &&
            TownValues::finished(*building)) {
            result.finished[building->type] = true;
        }
    }
    return result;
}

} // namespace

std::uint8_t missingLevelBuilding(const DataMgr& rules, const Database::Town& town)
{
    const LevelBuildings buildings = levelBuildings(rules, town);
    for (std::uint32_t type = kFirstLevelBuilding; type <= kLastLevelBuilding; ++type) {
        if (buildings.wanted[type] && !buildings.finished[type]) {
            return static_cast<std::uint8_t>(type);
        }
    }
    return kNoBuilding;
}

std::uint32_t townExpansionProgress(const DataMgr& rules, const Database::Town& town)
{
    const LevelBuildings buildings = levelBuildings(rules, town);
    std::uint32_t wanted = 0;
    std::uint32_t standing = 0;
    for (std::uint32_t type = kFirstLevelBuilding; type <= kLastLevelBuilding; ++type) {
        if (buildings.wanted[type]) {
            ++wanted;
            standing += buildings.finished[type] ? 1 : 0;
        }
    }
    // The integer division rounds down: 2 of 3 wanted buildings give 100 / 3 = 33. The test for 0
    // also prevents a division by zero.
    return wanted == 0 ? kFullExpansion : kFullExpansion * standing / wanted;
}

std::uint32_t citizensForNextLevel(const Database::Town& town, const TownUpgradeSteps& steps)
{
    const std::int32_t level = TownValues::level(town);
    // Besides answering 0 at the top level, this keeps the level within the bounds of the steps
    // table.
    if (level >= kTopLevel || level < 0) {
        return 0;
    }
    // A town without a market counts as empty, so the whole requirement of the step is returned.
    const std::uint32_t citizens = town.market() != nullptr ? TownValues::citizens(*town.market()) : 0;
    const std::uint32_t needed = steps.citizens[static_cast<std::size_t>(level)];
    // The comparison comes first because the unsigned subtraction would wrap once the town has
    // more citizens than needed: 1000 needed and 940 present give 60.
    return needed > citizens ? needed - citizens : 0;
}

TownUpgradeSteps townUpgradeSteps(const DataMgr& rules)
{
    return TownUpgradeSteps{rules.upgradeTables.townUpgradeCitizens, rules.upgradeTables.townUpgradeFactor10};
}

std::uint32_t citizensForNextLevel(const DataMgr& rules, const Database::Town& town)
{
    return citizensForNextLevel(town, townUpgradeSteps(rules));
}

UpgradeCheck canUpgradeChurch(const Database::Town& town, const BuildingCostRules& costs)
{
    const std::int32_t level = TownValues::level(town);
    const std::uint8_t church = TownValues::churchStage(town);
    const bool suits = (level == 1 && church == 1) || (level >= kTopLevel && church == 2);
    if (!suits || !buildingStateType24(findTownBuildingOfType(&town, BuildingType::kTownChurch))) {
        return {};
    }
    // The cost is returned even when the treasury is too small, so a caller can name the price. An
    // unsuitable or unready church leaves through the default result above, with cost 0.
    const std::int32_t cost = costs.upgradeBuildingCost(BuildingType::kTownChurch, town);
    return {TownValues::treasury(town) >= cost, cost};
}

bool hasEntryOfKind5(const Database::Town& town)
{
    if (!town.dataPart) {
        return false;
    }
    for (const auto& event : town.dataPart->events) {
        if (event && event->kind() == kPetitionEvent) {
            return true;
        }
    }
    return false;
}

// Builds the demand in a fixed order: the citizens' use, the disaster raises, the division by 10,
// then the raw materials of the workshops. Because the workshops come last, disasters do not raise
// their share.
TownGoodsList townGoodsDemand(const DataMgr& rules, const Database::Town& town, const BuildingCostRules& costs)
{
    TownGoodsList list = emptyList();
    const TradeSystemData& trade = rules.tradeSystem;
    const std::uint64_t citizens = town.market() != nullptr ? TownValues::citizens(*town.market()) : 0;
    std::array<std::uint64_t, Database::kGoodCount> now = {};
    std::array<std::uint64_t, Database::kGoodCount> full = {};
    for (std::size_t good = 0; good < now.size(); ++good) {
        now[good] = trade.consumption[good] * citizens;
    }
    const std::uint32_t flags = town.status.flagWord;
    const DisasterGoods disasters[] = {{0x2, {10, 13}}, {0x4, {2, 12, 14, 17}}, {0x8, {0, 1}}};
    // Runs parallel to the disasters array: entry n is the raise for the goods of disaster n, so
    // both must keep the same order. No good appears under two disasters, so none is raised twice.
    const std::uint8_t raises[] = {rules.gameRules.plagueConsumption, rules.gameRules.ratConsumption,
                                   rules.gameRules.fireConsumption};
    for (std::size_t kind = 0; kind < std::size(disasters); ++kind) {
        if ((flags & disasters[kind].statusBit) == 0) {
            continue;
        }
        for (const std::uint32_t good : disasters[kind].goods) {
            now[good] += now[good] * (raises[kind] + 100u) / 100u;
            list[good].flag = kRaisedByDisaster;
        }
    }
    for (std::size_t good = 0; good < now.size(); ++good) {
        // Dividing after the raise keeps the rounding loss small. Copying the result to full means
        // that the two figures differ only by what the workshops add below.
        now[good] /= 10;
        full[good] = now[good];
    }
    for (const auto& office : town.offices) {
        if (!office || !countsForTown(*office)) {
            continue;
        }
        for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t type = office->settings.slotGood[slot];
            // The slot's good serves as an index into the trade tables, so a slot holding a number
            // beyond the goods is skipped.
            if (type >= Database::kGoodCount) {
                continue;
            }
            const std::uint64_t factor = statusFactor(town, type);
            const std::uint64_t perWorker = trade.productionPerWorker[type];
            const std::uint64_t working = output(slotWorkers(town, *office, slot, costs), factor, perWorker);
            // The town's status factor applies here as well, so the full figure means all
            // workplaces taken under the present status, not under ideal conditions.
            const std::uint64_t possible = output(office->settings.workerMax[slot], factor, perWorker);
            for (std::size_t raw = 0; raw < TradeSystemData::kRawSlots; ++raw) {
                const std::uint8_t material = trade.rawGoods[type][raw];
                // A raw material entry beyond the goods marks nothing to consume and must not be
                // used as an index.
                if (material >= Database::kGoodCount) {
                    continue;
                }
                const std::uint64_t amount = trade.rawAmounts[type][raw];
                // The shift applies to the product, since it binds more weakly than the
                // multiplication: 128 units at 32 raw parts give 4096 >> 6 = 64, then 640 after
                // the factor of 10.
                now[material] += (working * amount >> kRawAmountShift) * 10;
                full[material] += (possible * amount >> kRawAmountShift) * 10;
            }
        }
    }
    const std::uint32_t barrel = barrelSize(rules);
    for (std::size_t good = 0; good < now.size(); ++good) {
        list[good].now = inBarrels(now[good], barrel, "Shared::DbAccess::townGoodsDemand");
        list[good].full = inBarrels(full[good], barrel, "Shared::DbAccess::townGoodsDemand");
        // Stopping after the first good avoids repeating the report for each of them; the
        // remaining amounts keep their initial 0.
        if (barrel == 0) {
            break;
        }
    }
    return list;
}

TownGoodsList townGoodsSupply(const DataMgr& rules, const Database::Town& town, const BuildingCostRules& costs)
{
    TownGoodsList list = emptyList();
    const TradeSystemData& trade = rules.tradeSystem;
    std::array<std::uint64_t, Database::kGoodCount> now = {};
    std::array<std::uint64_t, Database::kGoodCount> full = {};
    for (const auto& office : town.offices) {
        if (!office || !countsForTown(*office)) {
            continue;
        }
        for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t type = office->settings.slotGood[slot];
            if (type >= Database::kGoodCount) {
                continue;
            }
            const std::uint32_t workers = slotWorkers(town, *office, slot, costs);
            // Flags the good when the siege count falls below the stored workers. The flag belongs
            // to the good, so one affected slot marks the town's whole figure.
            if (workers < office->settings.worker[slot]) {
                list[type].flag = kLowered;
            }
            const std::uint16_t factor = statusFactor(town, type);
            if (factor < kFullFactor) {
                list[type].flag = kLowered;
            }
            const std::uint64_t perWorker = trade.productionPerWorker[type];
            now[type] += output(workers, factor, perWorker) * 10;
            // Counts all workplaces of the slot but still uses the status factor, so a lowered
            // status reduces this figure too.
            full[type] += output(office->settings.workerMax[slot], factor, perWorker) * 10;
        }
    }
    const std::uint32_t barrel = barrelSize(rules);
    for (std::size_t good = 0; good < now.size(); ++good) {
        list[good].now = inBarrels(now[good], barrel, "Shared::DbAccess::townGoodsSupply");
        list[good].full = inBarrels(full[good], barrel, "Shared::DbAccess::townGoodsSupply");
        if (barrel == 0) {
            break;
        }
    }
    return list;
}

ReliefGoods poorReliefGoods(const DataMgr& rules, std::uint32_t step, const Database::TradeContainer& market,
                            std::uint32_t kind)
{
    // Each kind has its own list of goods, and the step is the index into it. A step past the end
    // or another kind leaves kNoGood in place and returns the default result.
    static constexpr std::array<std::uint8_t, 3> kFirstKind = {2, 12, 9};
    static constexpr std::array<std::uint8_t, 4> kSecondKind = {2, 14, 17, 11};
    std::uint8_t good = Database::kNoGood;
    std::uint64_t divisor = 0;
    if (kind == 0 && step < kFirstKind.size()) {
        good = kFirstKind[step];
        divisor = 100;
    } else if (kind == 1 && step < kSecondKind.size()) {
        good = kSecondKind[step];
        divisor = 50;
    }
    if (good == Database::kNoGood) {
        return {};
    }
    const std::uint64_t units =
        static_cast<std::uint64_t>(rules.tradeSystem.consumption[good]) * TownValues::citizens(market);
    // For the same good, the smaller divisor of kind 1 gives twice the amount: consumption 20,
    // 3000 citizens and barrel size 200 make 60000 / 20000 = 3 barrels for kind 0, and 6 for kind
    // 1. A barrel size of 0 makes the divisor 0, which inBarrels reports.
    return {good, inBarrels(units, barrelSize(rules) * divisor, "Shared::DbAccess::poorReliefGoods")};
}

std::uint32_t poorReliefState(const Database::Town& town)
{
    const Database::Event* relief = nullptr;
    if (town.dataPart) {
        for (const auto& event : town.dataPart->events) {
            if (event && event->kind() == kPoorReliefEvent) {
                // The loop does not stop at a match, so the last relief event in the list decides.
                relief = event.get();
            }
        }
    }
    if (relief == nullptr) {
        return 0;
    }
    const Database::World* world = town.getWorld();
    // A relief due exactly now still runs, as only an earlier due time ends it. Without a world,
    // the time is taken as 0.
    if (relief->dueTime() < (world != nullptr ? world->worldTime() : 0)) {
        return 3;
    }
    // Byte 0 is tested first and wins when both bytes are set; with neither set, the relief counts
    // as unanswered.
    if (TownValues::poorReliefByte(town, 0) != 0) {
        return 2;
    }
    return TownValues::poorReliefByte(town, 1) != 0 ? 1 : 3;
}

RentAndUpkeep houseRentAndUpkeep(const DataMgr& rules, const Database::Office& office)
{
    // The rent class of each house size; the largest houses are the cheapest to rent.
    static constexpr std::array<std::uint8_t, 8> kRentClass = {3, 2, 2, 2, 1, 1, 1, 0};
    RentAndUpkeep total;
    const BuildingData& buildings = rules.buildings;
    for (const auto& building : office.buildings) {
        if (!building || building->type != BuildingType::kTraderHousing) {
            continue;
        }
        const std::uint8_t size = TownValues::level(*building);
        // A size beyond the class table gets a class just past the rent table, so the next test
        // turns it into no rent instead of reading out of bounds. Size 0 has class 3 and takes the
        // same path.
        const std::size_t rentClass = size < kRentClass.size() ? kRentClass[size] : buildings.rent.size();
        // The rent table has classes 0 to 2: a class beyond it brings no rent.
        const std::int32_t rent = rentClass < buildings.rent.size() ? buildings.rent[rentClass] : 0;
        // Rent grows with the number of renters, while upkeep is due once per house, even an empty
        // one.
        total.rent += rent * building->renter();
        total.upkeep += size < buildings.upkeep.size() ? buildings.upkeep[size] : 0;
    }
    return total;
}

std::int32_t depotBaseCost(const DataMgr& rules, const Database::Office& office)
{
    std::int32_t depots = 0;
    for (const auto& building : office.buildings) {
        // Depots still under construction are charged too, unlike in depotGuardLevel, which counts
        // finished ones.
        depots += building && building->type == BuildingType::kTraderDepot ? 1 : 0;
    }
    return depots * rules.tradeSystem.baseCosts;
}

DepotGuards depotGuardLevel(const Database::Office& office)
{
    DepotGuards guards;
    for (const auto& building : office.buildings) {
        guards.depots += building && building->type == BuildingType::kTraderDepot && !building->construction ? 1 : 0;
    }
    // The need grows with the square root and is cut to a whole number: 8 depots need 4 guards,
    // and 5 depots need 3 (from 3.16).
    const std::int32_t needed = truncateToInt(std::sqrt(2.0f * static_cast<float>(guards.depots)));
    const std::int32_t held = TownValues::guards(office);
    // With 4 guards needed, 0 or 1 held gives level 0, 2 to 4 give level 1, and 5 or more give
    // level 2. Without depots the need is 0, so having no guards is already enough.
    guards.level = 2 * held < needed ? 0 : needed < held ? 2 : 1;
    return guards;
}

std::uint32_t fireCoverage(const Database::Town* town)
{
    if (town == nullptr || town->market() == nullptr) {
        return 0;
    }
    // One unit of the first protection counts for 900 citizens, one of the second for 300.
    const std::uint64_t covered =
        900u * TownValues::fireProtection(*town, 0) + 300u * TownValues::fireProtection(*town, 1);
    const std::uint64_t citizens = TownValues::citizens(*town->market());
    // One unit of each covers 1200, which is 60 percent of 2000 citizens. The comparison caps the
    // result at 100 and keeps a town without citizens away from the division.
    return covered < citizens ? static_cast<std::uint32_t>(covered * 100 / citizens) : 100;
}

std::uint32_t taxRateFeedback(const Database::Town* town, std::uint32_t taxRate)
{
    // The added 1 keeps the divisor above zero at tax rate 0. At rate 5 the scale is 51, so a
    // value of 60 gives about 1.18 and answer 0, while 40 gives about 0.78 and answer 2.
    const auto scale = static_cast<float>(10 * taxRate + 1);
    const float quotient = town != nullptr ? town->actElq() / scale : scale;
    return quotient > 1.1f ? 0 : quotient > 0.9f ? 1 : quotient > 0.7f ? 2 : 3;
}

bool townHousingShort(const DataMgr& rules, const Database::Town& town)
{
    const Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return false;
    }
    // The fill rate is a percentage; multiplying the citizens by 100 below replaces a division and
    // its rounding. With 1000 homes and a rate of 90, 900 citizens still fit and 901 make housing
    // short. The cast comes first so that the sum is already 64 bits wide.
    const std::uint64_t homes =
        (static_cast<std::uint64_t>(TownValues::housing(*market, 0)) + TownValues::housing(*market, 1)) *
        rules.buildings.fillRate;
    return homes < static_cast<std::uint64_t>(TownValues::citizens(*market)) * 100;
}

} // namespace Shared::DbAccess
