#include "server/Towns/TownUpgrades.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Towns/TownUpgradeList.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/RoadConnections.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAccess/WorldQueries.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/WallPlanning.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Server::DbAccess {

namespace {

using Database::Building;
using Database::Town;
using Database::TownUpgradeList;
namespace TownValues = Shared::DbAccess::TownValues;

// Building types by their numbers in the rule tables.
constexpr std::uint8_t kLastProductionType = 19; // the wall's weight counts types 0 to 19
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kShipYard = 25;
constexpr std::uint8_t kTavern = 26;
constexpr std::uint8_t kChapel = 34;
constexpr std::uint8_t kSchool = 39;
constexpr std::uint8_t kCoinage = 40;
constexpr std::uint8_t kSentryTower = 42;
constexpr std::uint8_t kSentryTowerWall = 43;
constexpr std::uint8_t kFortifiedTowerWall = 45;
constexpr std::uint8_t kWallPiece = 46;
constexpr std::uint8_t kNoBuilding = 50;

// The upgrade cost records in the rules' order.
constexpr std::size_t kSchoolUpgradeRecord = 2;
constexpr std::size_t kShipYardUpgradeRecord = 3;

// Town ranks: a member of the league, and the final rank.
constexpr std::uint32_t kMemberRank = 1;
constexpr std::uint32_t kFinalRank = 3;
// The church stage a rank-1 town needs before it may rise.
constexpr std::uint8_t kRisingChurchStage = 2;
// The expansion progress of a town whose next rank's buildings all stand.
constexpr std::uint32_t kFullExpansion = 50;
constexpr std::uint32_t kNoHarbour = Shared::DbActionTownCreateTown::kNoHarbour;

constexpr std::int32_t kSavingsCost = 250000;
constexpr std::int32_t kWallPiecesPriced = 200;
// The tower weight falls with every tower the town has; the wall's grows with every business
// outside the streets.
constexpr float kTowerWeight = 2.25f;
constexpr float kTowerWeightStep = 0.25f;
constexpr float kWallWeightStep = 0.1f;
// How a donation weighs with the donor's standing in the town.
constexpr float kDonationBase = 0.3f;
// The gate margin of the town's wall line.
constexpr float kWallMargin = 25.0f;

std::int32_t treasuryOf(const Town& town)
{
    return static_cast<std::int32_t>(town.upgrades.value);
}

// The treasury moves by the amount, kept within the 32-bit range.
void changeTreasury(Town& town, std::int64_t amount)
{
    const std::int32_t before = treasuryOf(town);
    const std::int32_t after = clampMoney(std::int64_t{before} + amount);
    town.addUpgradeValue(static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before));
    town.markChanged(Town::kUpgradesChanged);
}

void markUpgrades(Town& town, std::uint16_t bits)
{
    town.upgrades.changeWord = static_cast<std::uint16_t>(town.upgrades.changeWord | bits);
    town.markChanged(Town::kUpgradesChanged);
}

void markEntry(Town& town, std::size_t i)
{
    markUpgrades(town, TownUpgradeList::entryBit(i));
}

std::int32_t costOf(const TownUpgradeList::Entry& entry)
{
    return static_cast<std::int32_t>(entry.price);
}

UpgradeProject kindOf(const TownUpgradeList::Entry& entry)
{
    return static_cast<UpgradeProject>(entry.type);
}

Building* firstOfType(const Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

bool hasType(const Town& town, std::uint8_t type)
{
    return firstOfType(town, type) != nullptr;
}

// One of the four wall roads of the town map names a road the map has.
bool hasWallRoad(const Town& town)
{
    const Database::TownMap& roads = town.map.roads();
    for (const auto& slot : roads.slotTableA()) {
        if (slot[0] < roads.segmentCount()) {
            return true;
        }
    }
    return false;
}

// The office of the town's mayor there; none without a mayor or without his office.
Database::Office* mayorOffice(const Town& town)
{
    const Database::Trader* mayor = town.getResidentTrader();
    return mayor != nullptr ? mayor->findOffice(&town) : nullptr;
}

std::int32_t buildingCost(const Shared::DataMgr& rules, std::uint8_t type, const Town& town)
{
    return Shared::DbAccess::buildingCost(rules, type, town);
}

// The church's next stage while it suits the town's rank: the first at rank 1, the second at the
// final rank; free otherwise.
std::int32_t churchUpgradeCost(const Shared::DataMgr& rules, const Town& town)
{
    const std::int32_t rank = TownValues::level(town);
    const std::uint8_t stage = TownValues::churchStage(town);
    const bool suits = (rank == 1 && stage == 1) || (rank >= static_cast<std::int32_t>(kFinalRank) && stage == 2);
    return suits ? Shared::DbAccess::upgradeBuildingCost(rules, kChurch, town) : 0;
}

// An upgrade record's money and materials at the town's market; 0 without market or world.
std::int32_t upgradeRecordCost(const Shared::DataMgr& rules, std::size_t record, const Town& town)
{
    const Database::TradeContainer* market = town.market();
    const Database::World* world = town.getWorld();
    if (market == nullptr || world == nullptr) {
        return 0;
    }
    return Shared::DbAccess::materialCost(rules, rules.tradeSystem.upgradeCosts.at(record), *market, *world);
}

bool finishedAtLevel0(const Building* building)
{
    return building != nullptr && !building->construction && TownValues::level(*building) == 0;
}

// The next rank is offered once the town's buildings for it stand and its citizens are enough.
bool nextRankOffered(const Shared::DataMgr& rules, const Town& town)
{
    return Shared::DbAccess::townExpansionProgress(rules, town) == kFullExpansion &&
           (town.rankValue > 2 || Shared::DbAccess::citizensForNextLevel(rules, town) == 0);
}

std::int32_t nextRankCost(const Shared::DataMgr& rules, const Town& town)
{
    return Shared::DbAccess::canUpgradeTown(rules, town).cost;
}

void addMemberProjects(const Shared::DataMgr& rules, Town& town)
{
    TownUpgradeList& list = town.upgrades;
    addUpgradeProject(list, UpgradeProject::Savings, 3.0f, kSavingsCost);
    if (TownValues::churchStage(town) != kRisingChurchStage) {
        const Building* church = firstOfType(town, kChurch);
        if (church == nullptr) {
            addUpgradeProject(list, UpgradeProject::Church, 3.0f, buildingCost(rules, kChurch, town));
        } else if (finishedAtLevel0(church)) {
            addUpgradeProject(list, UpgradeProject::ChurchFirstStage, 4.0f, churchUpgradeCost(rules, town));
        }
    } else if (nextRankOffered(rules, town)) {
        addUpgradeProject(list, UpgradeProject::NextRank, 2.0f, nextRankCost(rules, town));
    }
    if (!hasType(town, kTavern)) {
        addUpgradeProject(list, UpgradeProject::Tavern, 5.0f, buildingCost(rules, kTavern, town));
    }
    if (!town.shipYard && (town.stickyFlags & kNoHarbour) == 0) {
        addUpgradeProject(list, UpgradeProject::ShipYard, 4.0f, buildingCost(rules, kShipYard, town));
    }
}

void addRank2Projects(const Shared::DataMgr& rules, Town& town)
{
    TownUpgradeList& list = town.upgrades;
    addUpgradeProject(list, UpgradeProject::Savings, 3.0f, kSavingsCost);
    if (finishedAtLevel0(firstOfType(town, kChurch))) {
        addUpgradeProject(list, UpgradeProject::ChurchFirstStage, 4.0f, churchUpgradeCost(rules, town));
    }
    if (nextRankOffered(rules, town) && TownValues::churchStage(town) >= kRisingChurchStage) {
        addUpgradeProject(list, UpgradeProject::NextRank, 2.0f, nextRankCost(rules, town));
    }
}

void addFinalRankProjects(const Shared::DataMgr& rules, Town& town)
{
    TownUpgradeList& list = town.upgrades;
    addUpgradeProject(list, UpgradeProject::Savings, 4.0f, kSavingsCost);
    const Building* school = firstOfType(town, kSchool);
    if (school == nullptr) {
        addUpgradeProject(list, UpgradeProject::School, 5.0f, buildingCost(rules, kSchool, town));
    } else if (TownValues::level(*school) == 0) {
        addUpgradeProject(list, UpgradeProject::SchoolUpgrade, 4.0f,
                          upgradeRecordCost(rules, kSchoolUpgradeRecord, town));
    }
    const Building* yard = firstOfType(town, kShipYard);
    if (yard != nullptr && TownValues::level(*yard) == 0) {
        addUpgradeProject(list, UpgradeProject::ShipYardUpgrade, 4.0f,
                          upgradeRecordCost(rules, kShipYardUpgradeRecord, town));
    }
    if (const Building* church = firstOfType(town, kChurch)) {
        const std::int32_t cost = Shared::DbAccess::upgradeBuildingCost(rules, kChurch, town);
        if (TownValues::level(*church) == 0) {
            addUpgradeProject(list, UpgradeProject::ChurchFirstStage, 4.0f, cost);
        } else if (TownValues::level(*church) == 1) {
            addUpgradeProject(list, UpgradeProject::ChurchSecondStage, 4.0f, cost);
        }
    }
    if (!hasType(town, kCoinage)) {
        addUpgradeProject(list, UpgradeProject::Coinage, 4.0f, buildingCost(rules, kCoinage, town));
    }
    if (!hasType(town, kChapel)) {
        addUpgradeProject(list, UpgradeProject::Chapel, 3.0f, buildingCost(rules, kChapel, town));
    }
}

// Towers while the town has few; a wall while businesses stand outside the streets and the town
// has no wall roads.
void addDefenceProjects(const Shared::DataMgr& rules, Town& town)
{
    float towers = kTowerWeight;
    float outside = 0.0f;
    for (const auto& building : town.buildings) {
        if (!building) {
            continue;
        }
        if (building->type >= kSentryTower && building->type <= kFortifiedTowerWall) {
            towers -= kTowerWeightStep;
        }
        if (building->type <= kLastProductionType && building->onStreet == 0) {
            outside += kWallWeightStep;
        }
    }
    TownUpgradeList& list = town.upgrades;
    if (towers > 0.0f) {
        addUpgradeProject(list, UpgradeProject::Tower, towers, buildingCost(rules, kSentryTower, town));
    }
    if (outside > 0.0f && !hasWallRoad(town)) {
        const std::int64_t cost = std::int64_t{kWallPiecesPriced} * buildingCost(rules, kWallPiece, town);
        addUpgradeProject(list, UpgradeProject::Wall, outside, clampMoney(cost));
    }
}

// The building type a project builds; none for the other kinds.
std::uint8_t projectBuildingType(UpgradeProject kind)
{
    switch (kind) {
    case UpgradeProject::Tavern:
        return kTavern;
    case UpgradeProject::ShipYard:
        return kShipYard;
    case UpgradeProject::Church:
        return kChurch;
    case UpgradeProject::School:
        return kSchool;
    case UpgradeProject::Coinage:
        return kCoinage;
    case UpgradeProject::Chapel:
        return kChapel;
    default:
        return kNoBuilding;
    }
}

// The building goes up for the mayor's office in the town when he has one there, else for the town.
void buildFor(ServerData& server, Town& town, Database::Office* office, Shared::RoadPlan& plan, std::uint8_t type)
{
    if (office != nullptr) {
        createOfficeBuilding(server, *office, plan, type, true);
    } else {
        createTownBuilding(server, town, plan, type, true);
    }
}

// A failed project: the selection is made again.
bool fail(Town& town)
{
    selectUpgradeProject(town);
    return false;
}

bool raiseRank(ServerData& server, Town& town)
{
    if (town.rankValue == 0) {
        town.setRankValue(kMemberRank);
        post(server, new ObjectMessage<Town>(MessageCode::TownRankRaised, &town, 0));
    } else if (town.rankValue < kFinalRank) {
        raiseTownToRank3(server, town);
    }
    return true;
}

bool buildWall(ServerData& server, Town& town, std::size_t selected)
{
    Shared::DbAccessRoads::GatePoints gates{};
    if (!Shared::DbAccessRoads::wallGatePositions(town, server.rules().townMaps, kWallMargin, gates)) {
        return false;
    }
    // The wall's own price replaces the estimate.
    std::int32_t cost = costOf(town.upgrades.entries[selected]);
    const bool built = buildTownWall(gates, cost, server, town);
    town.upgrades.entries[selected].price = static_cast<std::uint32_t>(cost);
    markEntry(town, selected);
    return built;
}

bool buildTower(ServerData& server, Town& town)
{
    const Shared::DataMgr& rules = server.rules();
    Database::Office* office = mayorOffice(town);
    // Sites in the wall's gate roads first, then on the wall, then a fortified tower's site in the
    // gate roads, which takes a sentry tower.
    constexpr std::array<std::array<std::uint8_t, 2>, 3> kTries = {{
        {kSentryTowerWall, kSentryTowerWall},
        {kSentryTower, kSentryTower},
        {kFortifiedTowerWall, kSentryTowerWall},
    }};
    for (const auto& [site, built] : kTries) {
        Shared::RoadPlan plan;
        if (findBuildingSite(rules, site, office, &town, plan)) {
            buildFor(server, town, office, plan, built);
            return true;
        }
    }
    return false;
}

bool upgradeFirstOfType(ServerData& server, Town& town, std::uint8_t type)
{
    Building* building = firstOfType(town, type);
    return building != nullptr && upgradeTownBuilding(server, *building);
}

bool upgradeAChurch(ServerData& server, Town& town)
{
    const Database::RecordArray<Building> buildings = town.buildings;
    for (const auto& building : buildings) {
        if (building && building->type == kChurch && upgradeTownBuilding(server, *building)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t addUpgradeProject(TownUpgradeList& list, UpgradeProject kind, float weight, std::int32_t cost)
{
    const std::size_t i = list.add();
    TownUpgradeList::Entry& entry = list.entries[i];
    entry.type = static_cast<std::uint32_t>(kind);
    entry.value = weight;
    entry.donate = 0.0f;
    entry.price = static_cast<std::uint32_t>(cost);
    return i;
}

void selectUpgradeProject(Town& town)
{
    TownUpgradeList& list = town.upgrades;
    std::size_t candidate = 0;
    float best = 0.0f;
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        const float sum = list.entries[i].value + list.entries[i].donate;
        if (sum > best) {
            best = sum;
            candidate = i;
        }
    }
    if (candidate != list.byteA) {
        list.byteA = static_cast<std::uint8_t>(std::min<std::size_t>(candidate, list.entries.size()));
        markUpgrades(town, TownUpgradeList::kByteAChanged);
    }
}

bool rebuildUpgradeProjects(const Shared::DataMgr& rules, Town& town)
{
    TownUpgradeList& list = town.upgrades;
    std::array<float, kUpgradeProjectKinds> donations{};
    for (const TownUpgradeList::Entry& entry : list.entries) {
        if (entry.type < kUpgradeProjectKinds) {
            donations[entry.type] += entry.donate;
        }
    }
    list.entries.clear();
    list.byteA = 0;
    list.changeWord = 0xFFFF;
    town.markChanged(Town::kUpgradesChanged);

    switch (town.rankValue) {
    case 1:
        addMemberProjects(rules, town);
        break;
    case 2:
        addRank2Projects(rules, town);
        break;
    case kFinalRank:
        addFinalRankProjects(rules, town);
        break;
    default:
        selectUpgradeProject(town);
        return false;
    }
    addDefenceProjects(rules, town);

    std::array<bool, kUpgradeProjectKinds> given{};
    for (TownUpgradeList::Entry& entry : list.entries) {
        if (entry.type < kUpgradeProjectKinds && !given[entry.type]) {
            entry.donate = donations[entry.type];
            given[entry.type] = true;
        }
    }
    selectUpgradeProject(town);
    list.byteC = kUpgradeCountdown;
    if (list.byteB != kUpgradesCollecting) {
        list.byteB = kUpgradesCollecting;
        markUpgrades(town, TownUpgradeList::kByteBChanged);
    }
    return true;
}

bool upgradeProjectReady(const Shared::DataMgr& rules, Town& town)
{
    TownUpgradeList& list = town.upgrades;
    const std::size_t selected = list.byteA;
    if (selected < list.entries.size() && !TownValues::battleRunning(town)) {
        TownUpgradeList::Entry& entry = list.entries[selected];
        const UpgradeProject kind = kindOf(entry);
        if (treasuryOf(town) >= costOf(entry) && kind != UpgradeProject::Savings) {
            if (kind != UpgradeProject::NextRank || Shared::DbAccess::citizensForNextLevel(rules, town) == 0) {
                return true;
            }
            // The town waits for its citizens; the countdown stands meanwhile.
            entry.value *= 0.5f;
            markEntry(town, selected);
            return false;
        }
    }
    if (list.byteC > 0) {
        --list.byteC;
    } else {
        list.byteB = kUpgradesToRebuild;
        markUpgrades(town, TownUpgradeList::kByteBChanged);
    }
    return false;
}

bool executeUpgradeProject(ServerData& server, Town& town)
{
    const std::size_t selected = town.upgrades.byteA;
    if (selected >= town.upgrades.entries.size()) {
        return false;
    }
    const auto entry = [&town, selected]() -> TownUpgradeList::Entry& { return town.upgrades.entries[selected]; };
    const UpgradeProject kind = kindOf(entry());
    switch (kind) {
    case UpgradeProject::NextRank:
        raiseRank(server, town);
        break;
    case UpgradeProject::Tavern:
    case UpgradeProject::ShipYard:
    case UpgradeProject::Church:
    case UpgradeProject::School:
    case UpgradeProject::Coinage:
    case UpgradeProject::Chapel:
        break;
    case UpgradeProject::Wall:
        if (!buildWall(server, town, selected)) {
            entry().value = 0.0f;
            entry().donate = 0.0f;
            markEntry(town, selected);
            return fail(town);
        }
        break;
    case UpgradeProject::Tower:
        if (!buildTower(server, town)) {
            entry().donate = 0.0f;
            markEntry(town, selected);
            return fail(town);
        }
        break;
    case UpgradeProject::SchoolUpgrade:
    case UpgradeProject::ShipYardUpgrade:
    case UpgradeProject::ChurchFirstStage:
    case UpgradeProject::ChurchSecondStage: {
        const bool upgraded = kind == UpgradeProject::SchoolUpgrade     ? upgradeFirstOfType(server, town, kSchool)
                              : kind == UpgradeProject::ShipYardUpgrade ? upgradeFirstOfType(server, town, kShipYard)
                                                                        : upgradeAChurch(server, town);
        if (!upgraded) {
            entry().value = 0.0f;
            entry().donate = 0.0f;
            markEntry(town, selected);
            return fail(town);
        }
        break;
    }
    default:
        return false;
    }
    // What was given towards the project stays in its weight.
    entry().value += entry().donate;
    entry().donate = 0.0f;
    markEntry(town, selected);
    if (const std::uint8_t type = projectBuildingType(kind); type != kNoBuilding) {
        Database::Office* office = mayorOffice(town);
        Shared::RoadPlan plan;
        if (!findBuildingSite(server.rules(), type, office, &town, plan)) {
            entry().value *= 0.5f;
            return fail(town);
        }
        buildFor(server, town, office, plan, type);
    }
    changeTreasury(town, -std::int64_t{costOf(entry())});
    town.upgrades.byteB = kUpgradesCarriedOut;
    markUpgrades(town, TownUpgradeList::kValueChanged | TownUpgradeList::kByteBChanged);
    // The clients see the step of the town's upgrade event again.
    town.markChanged(Town::kTownEventsChanged);
    return true;
}

void donateToUpgrade(Town& town, ServerData& server, Database::Trader& trader, std::uint8_t projectKind,
                     std::int32_t amount)
{
    if (trader.playerData && trader.money() < amount) {
        return;
    }
    changeTreasury(town, amount);
    if (trader.playerData) {
        changeMoney(trader, MoneyCategory::Payments, server, -amount, true);
    }
    TownUpgradeList& list = town.upgrades;
    if (list.byteB == kUpgradesCarriedOut) {
        return;
    }
    if (const Database::ReputationEntry* standing = trader.findReputationEntry(&town)) {
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            TownUpgradeList::Entry& entry = list.entries[i];
            if (entry.type != projectKind) {
                continue;
            }
            if (costOf(entry) > 0) {
                const float factor = standing->factor < 0.0f ? kDonationBase : standing->factor + kDonationBase;
                entry.donate += static_cast<float>(amount) * factor / static_cast<float>(costOf(entry));
                markEntry(town, i);
            }
            break;
        }
    }
    selectUpgradeProject(town);
}

std::uint32_t runTownUpgrade(Town& town, ServerData& server)
{
    const Database::Trader* mayor = town.getResidentTrader();
    if (mayor != nullptr && mayor->playerData) {
        return kUpgradePlayerMayorPeriod;
    }
    if (town.upgrades.byteB != kUpgradesCollecting) {
        return rebuildUpgradeProjects(server.rules(), town) ? kUpgradePeriod : kUpgradeNoListPeriod;
    }
    if (upgradeProjectReady(server.rules(), town) && executeUpgradeProject(server, town)) {
        return kUpgradeCarriedOutPeriod;
    }
    return kUpgradePeriod;
}

} // namespace Server::DbAccess
