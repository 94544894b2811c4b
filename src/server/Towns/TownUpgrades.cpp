#include "server/Towns/TownUpgrades.h"

#include "database/GameNumbers.h"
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
namespace BuildingType = Database::BuildingType;
namespace TownValues = Shared::DbAccess::TownValues;

// Building types by their numbers in the rule tables.
constexpr std::uint8_t kLastProductionType = BuildingType::kTownMarketStand; // the wall's weight counts types 0 to 19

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
    town.bookTreasury(static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before));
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
    return suits ? Shared::DbAccess::upgradeBuildingCost(rules, BuildingType::kTownChurch, town) : 0;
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
           (town.rankValue() > 2 || Shared::DbAccess::citizensForNextLevel(rules, town) == 0);
}

std::int32_t nextRankCost(const Shared::DataMgr& rules, const Town& town)
{
    return Shared::DbAccess::canUpgradeTown(rules, town).cost;
}

void addMemberProjects(const Shared::DataMgr& rules, Town& town)
{
    addUpgradeProject(town, UpgradeProject::Savings, 3.0f, kSavingsCost);
    if (TownValues::churchStage(town) != kRisingChurchStage) {
        const Building* church = firstOfType(town, BuildingType::kTownChurch);
        if (church == nullptr) {
            addUpgradeProject(town, UpgradeProject::Church, 3.0f, buildingCost(rules, BuildingType::kTownChurch, town));
        } else if (finishedAtLevel0(church)) {
            addUpgradeProject(town, UpgradeProject::ChurchFirstStage, 4.0f, churchUpgradeCost(rules, town));
        }
    } else if (nextRankOffered(rules, town)) {
        addUpgradeProject(town, UpgradeProject::NextRank, 2.0f, nextRankCost(rules, town));
    }
    if (!hasType(town, BuildingType::kTownTavern)) {
        addUpgradeProject(town, UpgradeProject::Tavern, 5.0f, buildingCost(rules, BuildingType::kTownTavern, town));
    }
    if (!town.shipYard && (town.stickyFlags() & Town::kNoHarbour) == 0) {
        addUpgradeProject(town, UpgradeProject::ShipYard, 4.0f, buildingCost(rules, BuildingType::kTownShipyard, town));
    }
}

void addRank2Projects(const Shared::DataMgr& rules, Town& town)
{
    addUpgradeProject(town, UpgradeProject::Savings, 3.0f, kSavingsCost);
    if (finishedAtLevel0(firstOfType(town, BuildingType::kTownChurch))) {
        addUpgradeProject(town, UpgradeProject::ChurchFirstStage, 4.0f, churchUpgradeCost(rules, town));
    }
    if (nextRankOffered(rules, town) && TownValues::churchStage(town) >= kRisingChurchStage) {
        addUpgradeProject(town, UpgradeProject::NextRank, 2.0f, nextRankCost(rules, town));
    }
}

void addFinalRankProjects(const Shared::DataMgr& rules, Town& town)
{
    addUpgradeProject(town, UpgradeProject::Savings, 4.0f, kSavingsCost);
    const Building* school = firstOfType(town, BuildingType::kTownSchool);
    if (school == nullptr) {
        addUpgradeProject(town, UpgradeProject::School, 5.0f, buildingCost(rules, BuildingType::kTownSchool, town));
    } else if (TownValues::level(*school) == 0) {
        addUpgradeProject(town, UpgradeProject::SchoolUpgrade, 4.0f,
                          upgradeRecordCost(rules, kSchoolUpgradeRecord, town));
    }
    const Building* yard = firstOfType(town, BuildingType::kTownShipyard);
    if (yard != nullptr && TownValues::level(*yard) == 0) {
        addUpgradeProject(town, UpgradeProject::ShipYardUpgrade, 4.0f,
                          upgradeRecordCost(rules, kShipYardUpgradeRecord, town));
    }
    if (const Building* church = firstOfType(town, BuildingType::kTownChurch)) {
        const std::int32_t cost = Shared::DbAccess::upgradeBuildingCost(rules, BuildingType::kTownChurch, town);
        if (TownValues::level(*church) == 0) {
            addUpgradeProject(town, UpgradeProject::ChurchFirstStage, 4.0f, cost);
        } else if (TownValues::level(*church) == 1) {
            addUpgradeProject(town, UpgradeProject::ChurchSecondStage, 4.0f, cost);
        }
    }
    if (!hasType(town, BuildingType::kTownCoinage)) {
        addUpgradeProject(town, UpgradeProject::Coinage, 4.0f, buildingCost(rules, BuildingType::kTownCoinage, town));
    }
    if (!hasType(town, BuildingType::kTownChapel)) {
        addUpgradeProject(town, UpgradeProject::Chapel, 3.0f, buildingCost(rules, BuildingType::kTownChapel, town));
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
        if (building->type >= BuildingType::kDefenseSentryTower &&
            building->type <= BuildingType::kDefenseFortifiedTowerWall) {
            towers -= kTowerWeightStep;
        }
        if (building->type <= kLastProductionType && building->onStreet() == 0) {
            outside += kWallWeightStep;
        }
    }
    if (towers > 0.0f) {
        addUpgradeProject(town, UpgradeProject::Tower, towers,
                          buildingCost(rules, BuildingType::kDefenseSentryTower, town));
    }
    if (outside > 0.0f && !hasWallRoad(town)) {
        const std::int64_t cost =
            std::int64_t{kWallPiecesPriced} * buildingCost(rules, BuildingType::kDefenseWall, town);
        addUpgradeProject(town, UpgradeProject::Wall, outside, clampMoney(cost));
    }
}

// The building type a project builds; none for the other kinds.
std::uint8_t projectBuildingType(UpgradeProject kind)
{
    switch (kind) {
    case UpgradeProject::Tavern:
        return BuildingType::kTownTavern;
    case UpgradeProject::ShipYard:
        return BuildingType::kTownShipyard;
    case UpgradeProject::Church:
        return BuildingType::kTownChurch;
    case UpgradeProject::School:
        return BuildingType::kTownSchool;
    case UpgradeProject::Coinage:
        return BuildingType::kTownCoinage;
    case UpgradeProject::Chapel:
        return BuildingType::kTownChapel;
    default:
        return BuildingType::kNone;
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
    if (town.rankValue() == 0) {
        town.setRankValue(kMemberRank);
        post(server, new ObjectMessage<Town>(MessageCode::TownRankRaised, &town, 0));
    } else if (town.rankValue() < kFinalRank) {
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
    TownUpgradeList::Entry entry = town.upgrades.entries[selected];
    std::int32_t cost = costOf(entry);
    const bool built = buildTownWall(gates, cost, server, town);
    entry.price = static_cast<std::uint32_t>(cost);
    town.setUpgrade(selected, entry);
    return built;
}

bool buildTower(ServerData& server, Town& town)
{
    const Shared::DataMgr& rules = server.rules();
    Database::Office* office = mayorOffice(town);
    // Sites in the wall's gate roads first, then on the wall, then a fortified tower's site in the
    // gate roads, which takes a sentry tower.
    constexpr std::array<std::array<std::uint8_t, 2>, 3> kTries = {{
        {BuildingType::kDefenseSentryTowerWall, BuildingType::kDefenseSentryTowerWall},
        {BuildingType::kDefenseSentryTower, BuildingType::kDefenseSentryTower},
        {BuildingType::kDefenseFortifiedTowerWall, BuildingType::kDefenseSentryTowerWall},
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
        if (building && building->type == BuildingType::kTownChurch && upgradeTownBuilding(server, *building)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t addUpgradeProject(Town& town, UpgradeProject kind, float weight, std::int32_t cost)
{
    return town.addUpgrade(
        {.type = static_cast<std::uint32_t>(kind), .value = weight, .donate = 0.0f, .price = static_cast<std::uint32_t>(cost)});
}

void selectUpgradeProject(Town& town)
{
    const TownUpgradeList& list = town.upgrades;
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
        town.selectUpgrade(static_cast<std::uint8_t>(std::min<std::size_t>(candidate, list.entries.size())));
    }
}

bool rebuildUpgradeProjects(const Shared::DataMgr& rules, Town& town)
{
    const TownUpgradeList& list = town.upgrades;
    std::array<float, kUpgradeProjectKinds> donations{};
    for (const TownUpgradeList::Entry& entry : list.entries) {
        if (entry.type < kUpgradeProjectKinds) {
            donations[entry.type] += entry.donate;
        }
    }
    town.clearUpgrades();

    switch (town.rankValue()) {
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
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        TownUpgradeList::Entry entry = list.entries[i];
        if (entry.type < kUpgradeProjectKinds && !given[entry.type]) {
            entry.donate = donations[entry.type];
            given[entry.type] = true;
            town.setUpgrade(i, entry);
        }
    }
    selectUpgradeProject(town);
    town.setUpgradeCountdown(kUpgradeCountdown);
    if (list.byteB != kUpgradesCollecting) {
        town.setUpgradeState(kUpgradesCollecting);
    }
    return true;
}

bool upgradeProjectReady(const Shared::DataMgr& rules, Town& town)
{
    const TownUpgradeList& list = town.upgrades;
    const std::size_t selected = list.byteA;
    if (selected < list.entries.size() && !TownValues::battleRunning(town)) {
        const TownUpgradeList::Entry& entry = list.entries[selected];
        const UpgradeProject kind = kindOf(entry);
        if (treasuryOf(town) >= costOf(entry) && kind != UpgradeProject::Savings) {
            if (kind != UpgradeProject::NextRank || Shared::DbAccess::citizensForNextLevel(rules, town) == 0) {
                return true;
            }
            // The town waits for its citizens; the countdown stands meanwhile.
            TownUpgradeList::Entry halved = entry;
            halved.value *= 0.5f;
            town.setUpgrade(selected, halved);
            return false;
        }
    }
    if (list.byteC > 0) {
        town.setUpgradeCountdown(static_cast<std::uint8_t>(list.byteC - 1));
    } else {
        town.setUpgradeState(kUpgradesToRebuild);
    }
    return false;
}

bool executeUpgradeProject(ServerData& server, Town& town)
{
    const std::size_t selected = town.upgrades.byteA;
    if (selected >= town.upgrades.entries.size()) {
        return false;
    }
    TownUpgradeList::Entry entry = town.upgrades.entries[selected];
    // Changes to the entry go back into the town's list.
    const auto store = [&town, &entry, selected] { town.setUpgrade(selected, entry); };
    const UpgradeProject kind = kindOf(entry);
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
            entry = town.upgrades.entries[selected];
            entry.value = 0.0f;
            entry.donate = 0.0f;
            store();
            return fail(town);
        }
        entry = town.upgrades.entries[selected];
        break;
    case UpgradeProject::Tower:
        if (!buildTower(server, town)) {
            entry.donate = 0.0f;
            store();
            return fail(town);
        }
        break;
    case UpgradeProject::SchoolUpgrade:
    case UpgradeProject::ShipYardUpgrade:
    case UpgradeProject::ChurchFirstStage:
    case UpgradeProject::ChurchSecondStage: {
        const bool upgraded =
            kind == UpgradeProject::SchoolUpgrade     ? upgradeFirstOfType(server, town, BuildingType::kTownSchool)
            : kind == UpgradeProject::ShipYardUpgrade ? upgradeFirstOfType(server, town, BuildingType::kTownShipyard)
                                                      : upgradeAChurch(server, town);
        if (!upgraded) {
            entry.value = 0.0f;
            entry.donate = 0.0f;
            store();
            return fail(town);
        }
        break;
    }
    default:
        return false;
    }
    // What was given towards the project stays in its weight.
    entry.value += entry.donate;
    entry.donate = 0.0f;
    store();
    if (const std::uint8_t type = projectBuildingType(kind); type != BuildingType::kNone) {
        Database::Office* office = mayorOffice(town);
        Shared::RoadPlan plan;
        if (!findBuildingSite(server.rules(), type, office, &town, plan)) {
            entry.value *= 0.5f;
            store();
            return fail(town);
        }
        buildFor(server, town, office, plan, type);
    }
    changeTreasury(town, -std::int64_t{costOf(entry)});
    // The clients see the step of the town's upgrade event again.
    town.closeUpgrade(kUpgradesCarriedOut);
    return true;
}

void donateToUpgrade(Town& town, RuleContext& context, Database::Trader& trader, std::uint8_t projectKind,
                     std::int32_t amount)
{
    if (trader.playerData && trader.money() < amount) {
        return;
    }
    changeTreasury(town, amount);
    if (trader.playerData) {
        changeMoney(trader, MoneyCategory::Payments, context, -amount, true);
    }
    const TownUpgradeList& list = town.upgrades;
    if (list.byteB == kUpgradesCarriedOut) {
        return;
    }
    if (const Database::ReputationEntry* standing = trader.findReputationEntry(&town)) {
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            TownUpgradeList::Entry entry = list.entries[i];
            if (entry.type != projectKind) {
                continue;
            }
            if (costOf(entry) > 0) {
                const float factor = standing->factor < 0.0f ? kDonationBase : standing->factor + kDonationBase;
                entry.donate += static_cast<float>(amount) * factor / static_cast<float>(costOf(entry));
                town.setUpgrade(i, entry);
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
