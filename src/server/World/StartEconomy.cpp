/*
 * Builds the economy a new world starts with: town buildings and shipyards, traders with their
 * offices, sovereigns, expedition ports, research, businesses, houses, convoys and stocks. Each
 * public function is one step, and later steps read what earlier ones left. The business step
 * reads the slots of existing offices, the housing step recounts and staffs them, and the settling
 * of traders and the convoys go by the resulting citizens. Buildings pass through one common
 * placement that ties them to town, office and road. Random choices draw from the context's one
 * generator, so the order of calls and draws shapes the resulting world.
 */
#include "server/World/StartEconomy.h"

#include "core/MT19937.h"
#include "core/Report.h"
#include "database/ByteTriple.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Port.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/RoadConnections.h"
#include "server/Towns/TownDay.h"
#include "server/Towns/TownPopulation.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/WorldCreation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Building;
using Database::GameDate;
using Database::Office;
using Database::Town;
using Database::Trader;
using Database::World;
using Database::kGoodCount;
using Database::kNoGood;
using Shared::RoadPlan;
namespace BuildingType = Database::BuildingType;

// Building types by their numbers in the rule tables.

// Goods 0 to 18 are made by the business of the same number; good 19 by none.

// Every trader of the start economy begins with this much money.
constexpr std::int32_t kStartMoney = 1000000000;
// Every worker needs four citizens.
constexpr std::int64_t kCitizensPerWorker = 4;
// The status flag that says the town's gates stand.
constexpr std::uint32_t kGatesStand = 0x40;
// From this town level on a town starts with the upgraded church and a shipyard of its own.
constexpr std::int32_t kMinsterLevel = 2;
// This level is tested with "greater than" and kMinsterLevel with "less than", so both rules begin
// to apply at level 2.
constexpr std::int32_t kShipYardLevel = 1;
// The three gate roads of the town map by their road kinds.
constexpr std::array<std::uint32_t, 3> kGateRoadKinds = {2, 3, 4};

// A start convoy takes up to this many ships, drawn among the first start types of the rules.
constexpr std::uint32_t kStartShips = 3;
// Only the types numbered 0 to 7 are looked at, however many the rules hold.
constexpr std::size_t kStartShipTypes = 8;
// The convoy's computer trading mode and its first activity state.
constexpr std::uint32_t kComputerTrading = 1;
constexpr std::uint32_t kTradingAtStop = 2;
// The start convoys together carry 420 units for every 1900 citizens of the world.
constexpr std::uint64_t kCapacityPerCitizens = 420;
constexpr std::uint64_t kCitizensPerCapacity = 1900;

// The population check of a new world: 4000 / sqrt(citizens) days, between 1 and 20 days.
constexpr double kCheckScale = 4000.0;
constexpr double kFewestCheckDays = 1.0;
constexpr double kMostCheckDays = 20.0;

// The scenario town grows to this many citizens.
constexpr std::uint32_t kScenarioCitizens = 4000;

World* worldOf(const Town& town)
{
    return town.getWorld();
}

std::uint32_t worldStep(const Town& town)
{
    const World* world = worldOf(town);
    return world != nullptr ? world->worldTime() : 0;
}

std::uint32_t citizensOf(const Town& town)
{
    const Database::TradeContainer* market = town.market();
    return market != nullptr ? Shared::DbAccess::TownValues::citizens(*market) : 0;
}

// The office of a town merchant in the town, the first met from the end of the town's list.
Office* lastMerchantOffice(const Town& town)
{
    // The walk starts at the end, so when several merchants have offices in the town, the one
    // added last is used for its businesses and houses.
    for (auto it = town.offices.rbegin(); it != town.offices.rend(); ++it) {
        if (*it && (*it)->owner && (*it)->owner->kind == Trader::kComputerMerchant) {
            return it->get();
        }
    }
    return nullptr;
}

// The goods of the town's site in the world's production table; 20 for none.
std::array<std::uint32_t, 5> productionGoods(const Town& town)
{
    std::array<std::uint32_t, 5> goods;
    // The row's keys are copied over this filling. A town without a world, or with an index past
    // the table, therefore yields five times "none", which callers skip.
    goods.fill(kNoGood);
    const World* world = worldOf(town);
    if (world == nullptr) {
        return goods;
    }
    const auto& rows = world->markerIndex().townKeys().rows;
    if (town.index < rows.size()) {
        std::copy_n(rows[town.index].keys.begin(), goods.size(), goods.begin());
    }
    return goods;
}

// A business of the good in the town, then a house for its workers; each only where a site is
// found.
void buildBusinessAndHouse(RuleContext& context, Office& office, Town& town, std::uint8_t good)
{
    RoadPlan business;
    if (findBuildingSite(context.rules(), good, &office, &town, business)) {
        placeStartOfficeBuilding(context, office, business, good);
    }
    // The house's site is looked for only after the business stands, so the search already sees
    // the ground it takes. A missing site for one does not keep the other from being built.
    RoadPlan house;
    if (findBuildingSite(context.rules(), BuildingType::kTraderHousing, &office, &town, house)) {
        placeStartOfficeBuilding(context, office, house, BuildingType::kTraderHousing);
    }
}

// The common part of both placements: the building stands on the site, in its town's list, on
// its road.
Building* placeBuilding(Town& town, Office* office, RoadPlan& site, std::uint8_t type, std::uint32_t stamp)
{
    const Database::Pose pose{site.position[0], site.position[1], site.position[2]};
    auto building = Core::makeRef<Building>();
    building->initialize(&town, office, nullptr, pose, type, stamp);
    // A building without an office is listed with the town alone. With an office it is in both
    // lists, and the office's list is what later counts towards its trader's rank.
    if (office != nullptr) {
        office->buildings.emplace_back(building.get());
    }
    town.addBuilding(building.get());
    // Marks the building new whether or not it touches a street.
    building->setOnStreet(town.map.hitsStreet(building->plot));
    // The site may lean on an existing building. The link is made from both sides: countA is the
    // slot in the neighbour, countB the slot in the new building.
    if (auto* neighbour = dynamic_cast<Building*>(site.record.get())) {
        neighbour->setLink(building.get(), static_cast<std::size_t>(site.countA));
        building->setLink(neighbour, static_cast<std::size_t>(site.countB));
    }
    if (site.flag != 0) {
        Database::CollisionBox lot;
        lot.setFromPoseDefault(pose);
        town.map.removePlotsHit(lot);
    }
    // The plan's road and edge are stored in the building, and the same road then starts the
    // activation of the road chain.
    building->road = static_cast<std::int16_t>(site.road);
    building->sect = site.edge;
    connectBuildingToRoads(town, site);
    return building.get();
}

// The gate building astride the first piece of the gate road.
bool gateSite(const Town& town, std::uint16_t road, RoadPlan& site)
{
    const Database::RoadSegment* segment = town.map.roads().presentSegment(road);
    if (segment == nullptr || segment->points().size() < 2) {
        return false;
    }
    const Database::Vector2 a = segment->points()[0];
    const Database::Vector2 d = segment->points()[1] - a;
    // Two equal points give no direction to turn the gate to. Written as a negated comparison, the
    // test also turns away values that are not numbers.
    if (!(d.x * d.x + d.y * d.y > 0.0f)) {
        return false;
    }
    // The y difference is negated, so a road piece running along d = (0, 1) gives a heading of
    // about -1.57, a quarter turn in the negative direction.
    const float heading = std::atan2(-d.y, d.x);
    Database::CollisionBox box;
    box.setFromPose({0.0f, 0.0f, heading}, BuildingType::kDefenseGate);
    // The box was placed at the origin, so its centre is the offset between the building's
    // position and its middle. Subtracting it puts the middle on the road's first point: with a =
    // (100, 50) and centre = (3, -2) the position becomes (97, 52).
    const Database::Vector2 centre = box.getCentre();
    site.clear();
    site.position = {a.x - centre.x, a.y - centre.y, heading};
    site.road = road;
    site.edge = 0;
    return true;
}

} // namespace

// ---- Town buildings and shipyards ----

void createTownStartBuildings(RuleContext& context, Town& town)
{
    const Shared::DataMgr& rules = context.rules();
    const std::int32_t level = Shared::DbAccess::TownValues::level(town);
    // The loop runs over type numbers, so all types from the market stand to the chapel must stay
    // consecutive. The rules' townType is the lowest town level that gets the building: a value of
    // 2 is passed over at level 1 and built at level 2.
    for (std::uint8_t type = BuildingType::kTownMarketStand; type <= BuildingType::kTownChapel; ++type) {
        if (static_cast<std::int32_t>(rules.buildings.townType[type]) > level) {
            continue;
        }
        RoadPlan site;
        // A type that finds no site is left out, and the types after it still get their turn.
        if (!findBuildingSite(rules, type, nullptr, &town, site)) {
            continue;
        }
        placeStartTownBuilding(context, town, site, type);
        if (type == BuildingType::kTownChurch) {
            // The church decides the town's building stage. Below level 2 the stage is 1 and the
            // church keeps its state; from level 2 on the church's state is raised as well and the
            // stage is 2.
            if (level < kMinsterLevel) {
                town.setBuildingStage(1);
            } else {
                for (const auto& building : town.buildings) {
                    if (building && building->type == BuildingType::kTownChurch) {
                        building->setState(1);
                    }
                }
                town.setBuildingStage(2);
            }
        } else if (type == BuildingType::kTownShipyard) {
            createShipYard(context, town);
        }
    }
    // A town with a harbour may come out of the loop without a yard, for want of a site or because
    // the rules ask for a higher level. From level 2 on it then gets one at the position the rules
    // give for it, if they give one.
    if ((town.stickyFlags() & Town::kNoHarbour) == 0 && level > kShipYardLevel && !town.shipYard) {
        if (const auto position = rules.townMaps.predefPosition(town.index, BuildingType::kTownShipyard)) {
            const Database::Pose pose{position->x, position->y, position->z};
            Database::CollisionBox box;
            box.setFromPoseDefault(pose);
            std::uint16_t edge = Shared::RoadPath::kNone;
            std::uint16_t road = Shared::RoadPath::kNone;
            Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town.map.roads());
            // The predefined position has no road of its own, so the road in front of its lot is
            // looked up. Without one nothing is built, because the placement needs a road to
            // connect.
            if (road != Shared::RoadPath::kNone) {
                RoadPlan site;
                site.position = {pose.x, pose.y, pose.heading};
                site.road = road;
                site.edge = edge == Shared::RoadPath::kNone ? std::int16_t{-1} : static_cast<std::int16_t>(edge);
                placeStartTownBuilding(context, town, site, BuildingType::kTownShipyard);
                createShipYard(context, town);
            }
        }
    }
    for (const std::uint32_t kind : kGateRoadKinds) {
        RoadPlan site;
        // A gate road that is absent or has fewer than two distinct leading points gives no site,
        // and only that gate is left out.
        if (gateSite(town, town.map.roads().getGateSlot(kind), site)) {
            placeStartTownBuilding(context, town, site, BuildingType::kDefenseGate);
        }
    }
    town.setStatusFlags(kGatesStand, true);
}

void createShipYard(RuleContext& context, Town& town)
{
    // A town has one yard at most. Calling this again leaves the yard it has untouched.
    if (town.shipYard) {
        return;
    }
    auto yard = Core::makeRef<Database::ShipYard>();
    yard->initialize(&town);
    town.attachShipYard(yard.get());
    yard->setShorts(researchedShipTypes(context, town), buildableShipTypes(context, town));
}

// ---- Traders, offices, sovereigns, ports, research ----

Trader* createTownTrader(RuleContext& context, Town& town)
{
    World* world = worldOf(town);
    if (world == nullptr) {
        return nullptr;
    }
    Database::NameBytes name;
    pickPersonName(world->nameUsage(), context.random(), name, town.region);
    auto trader = Core::makeRef<Trader>();
    trader->initialize(&town, Trader::kTownTrader, name, nullptr);
    changeMoney(*trader, MoneyCategory::Unbooked, context, kStartMoney, false);
    world->traders().emplace_back(trader.get());
    auto office = Core::makeRef<Office>();
    office->initialize(trader.get(), &town, Core::makeRef<Database::LimitedContainer>().get(), nullptr);
    // The office has to be in both lists: the trader's findOffice searches his own, while
    // businesses and housing go through the town's. The world's trader list holds the trader, so
    // the returned pointer outlives the local reference.
    trader->offices.emplace_back(office.get());
    town.addOffice(office.get());
    return trader.get();
}

Trader* createRegionTrader(RuleContext& context, World& world, std::uint32_t region)
{
    Database::NameBytes name;
    pickPersonName(world.nameUsage(), context.random(), name, region);
    auto trader = Core::makeRef<Trader>();
    // World and name are set directly because no home town is known yet. In a region without towns
    // the trader stays as he is here, with neither home nor offices, and the later steps for home,
    // rank and convoys pass him over.
    trader->world = &world;
    trader->nameBytes = name;
    changeMoney(*trader, MoneyCategory::Unbooked, context, kStartMoney, false);
    world.traders().emplace_back(trader.get());
    const auto& towns = world.towns();
    const auto inRegion = [region](const Core::RefPtr<Town>& town) { return town && town->region == region; };
    const auto home = std::find_if(towns.begin(), towns.end(), inRegion);
    if (home == towns.end()) {
        return trader.get();
    }
    trader->initialize(home->get(), Trader::kComputerMerchant, name, nullptr);
    const Database::RecordArray<Town> listed = towns;
    // The towns are walked from the end, so his offices are created from the region's last town to
    // its first.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (inRegion(*it)) {
            createRegionOffice(context, *trader, **it);
        }
    }
    return trader.get();
}

Office* createRegionOffice(RuleContext& context, Trader& trader, Town& town)
{
    auto office = Core::makeRef<Office>();
    office->initialize(&trader, &town, Core::makeRef<Database::LimitedContainer>().get(), nullptr);
    trader.offices.emplace_back(office.get());
    town.addOffice(office.get());
    if (trader.kind == Trader::kComputerMerchant) {
        const auto& sites = context.rules().towns;
        const bool twice = town.index < sites.size() &&
                           (sites[town.index].townFlags & Shared::TownData::kFlagTownlist1) != 0;
        // Each good of the town gets one business and one house, or two of each in a flagged town:
        // five goods then make up to ten businesses and ten houses. Goods past the last production
        // type, "none" among them, have no business to build.
        for (const std::uint32_t good : productionGoods(town)) {
            if (good > BuildingType::kLastProduction) {
                continue;
            }
            for (int round = 0; round < (twice ? 2 : 1); ++round) {
                buildBusinessAndHouse(context, *office, town, static_cast<std::uint8_t>(good));
            }
        }
    }
    // The recount comes after the last building, so that the office's slots show the capacity that
    // createInitialBusinesses later takes off the needs.
    refreshOfficeStatistics(context, *office);
    return office.get();
}

void createRegionSovereign(RuleContext& context, World& world, std::uint32_t region)
{
    constexpr std::uint32_t kKinds = 7;
    // The remainder gives a kind from 0 to 6, one draw for each sovereign.
    const std::uint32_t kind = context.random().nextUInt32() % kKinds;
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(static_cast<std::uint8_t>(kind), &world, static_cast<std::uint8_t>(region));
    world.sovereigns().emplace_back(sovereign.get());
}

void createExpeditionPorts(RuleContext& context, World& world)
{
    const Shared::ExpeditionData& expeditions = context.rules().regions;
    for (std::uint32_t region = 0; region < expeditions.regionCount; ++region) {
        std::vector<const Shared::ExpeditionPort*> definitions;
        for (const Shared::ExpeditionPort& port : expeditions.ports) {
            if (port.region == region) {
                definitions.push_back(&port);
            }
        }
        if (definitions.empty()) {
            continue;
        }
        // One port is drawn from those defined for the region: with three definitions and a draw
        // of 8 it is number 2, counted from 0. A region without definitions was skipped above,
        // which keeps the divisor from being zero and uses up no draw.
        const Shared::ExpeditionPort& chosen = *definitions[context.random().nextUInt32() % definitions.size()];
        auto port = Core::makeRef<Database::Port>();
        world.ports().emplace_back(port.get());
        const Database::SeaMapCell cell{static_cast<std::uint16_t>(chosen.posX), static_cast<std::uint16_t>(chosen.posY)};
        port->initialize(&world, static_cast<std::uint8_t>(region), static_cast<std::uint8_t>(region), chosen.exports,
                         chosen.imports, cell, static_cast<std::uint16_t>(chosen.distance));
    }
}

void initResearch(RuleContext& context, World& world)
{
    const Shared::DataMgr& rules = context.rules();
    const auto& sciences = rules.gameRules.science;
    Database::Research& research = world.research();
    research.initialize(static_cast<std::uint32_t>(sciences.size()), rules.tradeSystem.basicCapacity,
                        rules.tradeSystem.minAreaFactor, rules.tradeSystem.baseCosts);
    // The values are appended in the order of the rules, so an item's number indexes both tables.
    // Starting and cancelling research depend on that.
    for (const Shared::ScienceEntry& science : sciences) {
        research.remainingValues.push_back(static_cast<float>(science.value));
    }
}

// ---- Businesses, houses, homes ----

void createInitialBusinesses(RuleContext& context, World& world, std::uint64_t target,
                             std::vector<std::int64_t>& citizenLimits)
{
    // Each producible good starts with the same need of workers. What existing offices employ is
    // taken off, then round after round each town gets at most one house and one business, for the
    // good most in need among its merchant's slots. It ends when all needs are met or a round
    // builds no business. The caller's citizenLimits are lowered in place.
    const Shared::DataMgr& rules = context.rules();
    const auto& workers = rules.tradeSystem.workersPerBuilding;
    // Needs in workers; good 20 stands for none and loses every tie against a real good.
    std::array<std::int64_t, kGoodCount + 1> need{};
    // The needs are signed, so a larger target is cut to the signed maximum; converted as it is,
    // it would turn negative and count as met.
    const std::int64_t start = static_cast<std::int64_t>(std::min<std::uint64_t>(target, INT64_MAX));
    std::fill_n(need.begin(), BuildingType::kProductionCount, start);
    need[kNoGood] = 1;
    // The number of goods still in need. With a target of 0 it never falls, since lower ignores
    // met goods, and the main loop ends after its first round, which builds nothing.
    std::uint32_t open = BuildingType::kProductionCount;
    const auto lower = [&need, &open](std::uint32_t good, std::int64_t amount) {
        if (need[good] <= 0) {
            return;
        }
        // A need of 50 with 30 workers per business goes to 20 and then to -10, which is set to 0
        // and closes the good. The test above keeps a closed good from being counted off twice.
        need[good] -= amount;
        if (need[good] <= 0) {
            need[good] = 0;
            --open;
        }
    };
    // A limit of -1 is none; a limited town is full once its limit is down to 1.
    std::vector<bool> limited(citizenLimits.size());
    // Whether a town is limited is noted before anything is subtracted, because a limit can reach
    // -1 by itself: 23 citizens less 4 * 6 workers is -1, which would read as no limit.
    for (std::size_t site = 0; site < citizenLimits.size(); ++site) {
        limited[site] = citizenLimits[site] != -1;
    }
    const auto useCitizens = [&citizenLimits, &limited](const Town& town, std::int64_t workerCount) {
        if (town.index < citizenLimits.size() && limited[town.index]) {
            citizenLimits[town.index] -= kCitizensPerWorker * workerCount;
        }
    };
    const auto full = [&citizenLimits, &limited](const Town& town) {
        return town.index < citizenLimits.size() && limited[town.index] && citizenLimits[town.index] <= 1;
    };

    for (const auto& town : world.towns()) {
        if (!town) {
            continue;
        }
        for (const auto& office : town->offices) {
            if (!office) {
                continue;
            }
            const Database::OfficeSettings& settings = office->settings;
            for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                // An empty slot holds "none" or more and must not be used as an index into the
                // needs.
                if (settings.slotGood[slot] >= kNoGood) {
                    continue;
                }
                lower(settings.slotGood[slot], settings.workerMax[slot]);
                useCitizens(*town, settings.workerMax[slot]);
            }
        }
    }
    // A good whose business employs nobody can never be met: it closes at once.
    for (std::uint32_t good = 0; good < BuildingType::kProductionCount; ++good) {
        if (workers[good] == 0 && need[good] > 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::createInitialBusinesses",
                        "Good %u: a business employs no workers; no businesses are built for it", good);
            need[good] = 0;
            --open;
        }
    }

    // The loop works on a copy of the town list and goes from its end to its start, so later towns
    // choose first in each round.
    const Database::RecordArray<Town> towns = world.towns();
    while (open > 0) {
        bool productive = false;
        for (auto it = towns.rbegin(); it != towns.rend(); ++it) {
            Town* town = it->get();
            if (town == nullptr || full(*town)) {
                continue;
            }
            Office* office = lastMerchantOffice(*town);
            if (office == nullptr) {
                continue;
            }
            const Database::OfficeSettings& settings = office->settings;
            std::uint32_t chosen = kNoGood;
            std::uint32_t chosenCapacity = 0;
            for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                // Anything above "none" is pulled down to it, which keeps the index inside the
                // needs table.
                const std::uint32_t good = std::min<std::uint32_t>(settings.slotGood[slot], kNoGood);
                if (good == kNoGood) {
                    continue;
                }
                const std::uint32_t capacity = settings.workerMax[slot];
                // The greatest need wins, and on a tie the slot with the smaller capacity. With
                // needs 200, 200 and 120 and capacities 60, 30 and 0, the first slot is taken,
                // then replaced by the second, and the third loses. A met good has need 0, less
                // than the 1 of "none", and is never chosen.
                if (need[good] > need[chosen] ||
                    (need[good] == need[chosen] && (chosen == kNoGood || capacity < chosenCapacity))) {
                    chosen = good;
                    chosenCapacity = capacity;
                }
            }
            if (chosen == kNoGood || need[chosen] <= 0) {
                continue;
            }
            RoadPlan house;
            // The house comes first: a town with no room for one gets no business in this round
            // either.
            if (!findBuildingSite(rules, BuildingType::kTraderHousing, office, town, house)) {
                continue;
            }
            placeStartOfficeBuilding(context, *office, house, BuildingType::kTraderHousing);
            RoadPlan business;
            if (findBuildingSite(rules, static_cast<std::uint8_t>(chosen), office, town, business)) {
                placeStartOfficeBuilding(context, *office, business, static_cast<std::uint8_t>(chosen));
                lower(chosen, workers[chosen]);
                useCitizens(*town, workers[chosen]);
                // Only a business counts as progress. A round that placed nothing but houses ends
                // the loop, since it brought no need closer to being met.
                productive = true;
            }
            updateOccupiedArea(context, *town);
        }
        if (!productive) {
            break;
        }
    }
}

void createInitialHousing(RuleContext& context, World& world)
{
    const Shared::DataMgr& rules = context.rules();
    const std::uint64_t tenants = rules.tradeSystem.tenants;
    const std::uint64_t fillRate = rules.buildings.fillRate;
    std::uint64_t population = 0;
    const Database::RecordArray<Town> towns = world.towns();
    for (const auto& each : towns) {
        if (!each) {
            continue;
        }
        Town& town = *each;
        std::uint64_t capacity = 0;
        std::uint64_t houses = 0;
        for (const auto& office : town.offices) {
            if (!office) {
                continue;
            }
            // The start businesses were placed without a recount: the slots' capacities count
            // them all only now, so that the businesses start fully staffed.
            refreshOfficeStatistics(context, *office);
            Database::OfficeSettings& settings = office->settings;
            for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                capacity += settings.workerMax[slot];
                // The slot is filled to its capacity, and its own bit is set only where the number
                // changed: slot 2 uses kSlotChanged moved up two places.
                if (settings.worker[slot] != settings.workerMax[slot]) {
                    settings.worker[slot] = settings.workerMax[slot];
                    settings.changeMask |= static_cast<std::uint16_t>(Database::OfficeSettings::kSlotChanged << slot);
                }
            }
            houses += Shared::DbAccess::TownValues::housingCounters(*office);
        }
        // Both sides in per cent of a citizen: four citizens per worker against the filled houses.
        const std::uint64_t needed = 100 * static_cast<std::uint64_t>(kCitizensPerWorker) * capacity;
        std::uint64_t housing = tenants * houses;
        // Without a merchant's office nobody builds houses in the town, but its offices are
        // staffed and its citizens distributed all the same.
        if (Office* builder = lastMerchantOffice(town)) {
            // Houses that hold nobody, or are never counted as filled, could be built for ever.
            const bool housesFill = tenants > 0 && fillRate > 0;
            if (!housesFill && fillRate * housing < needed) {
                CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::createInitialHousing",
                            "Town %u: houses hold no tenants; no houses are built", town.index);
            }
            // For 300 workers the need is 100 * 4 * 300 = 120000. With 40 tenants a house and a
            // fill rate of 80, 37 houses reach 118400 and 38 reach 121600, so building stops at
            // the 38th. Comparing products avoids a rounding division.
            while (housesFill && fillRate * housing < needed) {
                RoadPlan site;
                if (!findBuildingSite(rules, BuildingType::kTraderHousing, builder, &town, site)) {
                    CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::createInitialHousing",
                                "Town %u: no site left for a house", town.index);
                    break;
                }
                placeStartOfficeBuilding(context, *builder, site, BuildingType::kTraderHousing);
                housing += tenants;
            }
            // The new houses were placed without a recount, so the builder's figures are refreshed
            // before the town's totals are added up below.
            refreshOfficeStatistics(context, *builder);
            updateOfficeInputNeeds(context, *builder);
        }
        recountTownTotals(rules, town);
        distributeTownHousing(context, town);
        // The citizens are read only after the totals and the housing are settled, as the interval
        // of the population check depends on them.
        population += citizensOf(town);
    }
    double days = kMostCheckDays;
    if (population > 0) {
        // 40000 citizens give 4000 / 200 = 20 days, a million give 4 days, and from 16 million on
        // it stays at 1 day. An empty world keeps the 20 days set above, which avoids dividing by
        // zero.
        days = std::clamp(kCheckScale / std::sqrt(static_cast<double>(population)), kFewestCheckDays, kMostCheckDays);
    }
    world.setValueG(world.worldTime() + static_cast<std::uint32_t>(GameDate::kStepsPerDay * days));
}

void settleRegionTraders(RuleContext& context, World& world)
{
    const auto& ranks = context.rules().rankRequirements;
    for (const auto& trader : world.traders()) {
        if (!trader || trader->kind != Trader::kComputerMerchant || !trader->homeTown) {
            continue;
        }
        const std::uint8_t region = trader->homeTown->region;
        for (const auto& town : world.towns()) {
            // The comparison is with the home found so far, so it ends at the region's largest
            // town. On a tie the earlier one stays: from a home of 500 citizens, towns of 800, 800
            // and 650 lead to the first 800. The citizen numbers must be in place before this
            // runs.
            if (town && town->region == region && citizensOf(*town) > citizensOf(*trader->homeTown)) {
                trader->homeTown = town;
            }
        }
        std::uint32_t buildings = 0;
        for (const auto& office : trader->offices) {
            if (office) {
                buildings += static_cast<std::uint32_t>(office->buildings.size());
            }
        }
        // The rank follows from the buildings of all his offices together, so it has to be set
        // after the start buildings are placed.
        trader->setRank(static_cast<std::uint8_t>(ranks.rowForBuildings(buildings)));
    }
}

// ---- Convoys and ships ----

void createInitialConvoys(RuleContext& context, World& world)
{
    std::uint64_t population = 0;
    for (const auto& town : world.towns()) {
        if (town) {
            population += citizensOf(*town);
        }
    }
    // Multiplying first keeps small worlds from losing everything to rounding: 1000 citizens give
    // 221 units, while 1000 / 1900 alone would be 0. At 19000 citizens it is 4200. Each convoy is
    // handed this same figure as the point at which it stops taking ships.
    const std::uint64_t target = population * kCapacityPerCitizens / kCitizensPerCapacity;
    const auto& trade = context.rules().tradeSystem;
    const Database::RecordArray<Trader> traders = world.traders();
    for (const auto& trader : traders) {
        // A trader without a home has no port for his convoys.
        if (!trader || !trader->homeTown) {
            continue;
        }
        std::uint64_t convoys = 0;
        if (trader->kind == Trader::kTownTrader) {
            convoys = trade.convoyStaticTrader;
        } else if (trader->kind == Trader::kComputerMerchant) {
            // A merchant's convoys grow with his offices: 2 in the rules and 12 offices make 24. A
            // town trader has a fixed number, and traders of other kinds get none.
            convoys = std::uint64_t{trade.convoyDynamicTrader} * trader->offices.size();
        }
        for (std::uint64_t i = 0; i < convoys; ++i) {
            createInitialConvoy(context, *trader, target);
        }
    }
}

Database::Convoy* createInitialConvoy(RuleContext& context, Trader& trader, std::uint64_t capacityTarget)
{
    Town* home = trader.homeTown.get();
    World* world = trader.world.get();
    // Nothing has been created or drawn at this point, so a trader without home or world leaves no
    // trace.
    if (home == nullptr || world == nullptr) {
        return nullptr;
    }
    const Shared::DataMgr& rules = context.rules();
    Core::MT19937& random = context.random();
    auto convoy = Core::makeRef<Database::Convoy>();
    const std::uint16_t name = pickConvoyName(trader, world->nameUsage(), random);
    convoy->initialize(&trader, Core::makeRef<Database::GoodsContainer>().get(), static_cast<std::int16_t>(name));
    convoy->setState(kComputerTrading);
    convoy->setMode(kTradingAtStop);
    convoy->setLocation(home);

    Database::NameBytes captainName;
    pickPersonName(world->nameUsage(), random, captainName, home->region);
    Shared::DbActionCreateCaptain::Skills skills{};
    rollCaptainSkills(random, skills);
    auto captain = Core::makeRef<Database::Captain>();
    Database::ByteTriple attributes;
    attributes.bytes = {captainName.firstName, captainName.familyName, captainName.region};
    captain->initialize(attributes, skills);
    // Captain and convoy are tied from both sides; each needs its own call.
    captain->assignCommand(convoy.get());
    convoy->setCaptain(captain.get());

    const bool river = (home->stickyFlags() & Town::kRiverTown) != 0;
    std::vector<std::uint32_t> eligible;
    for (std::size_t type = 0; type < rules.shipTypes.size() && type < kStartShipTypes; ++type) {
        const Shared::ShipTypeData& data = rules.shipTypes[type];
        // A convoy of a river town takes only river-going types, because its ships start in that
        // town. The list may end up empty.
        if (data.initialShip != 0 && (!river || isRiverGoing(data))) {
            eligible.push_back(static_cast<std::uint32_t>(type));
        }
    }
    std::uint64_t missing = capacityTarget;
    // Up to three ships are drawn, and the same type may come up again. With 600 units missing,
    // ships of 400 and 300 units leave 200 and then 0, so no third is drawn. The test for an empty
    // list protects the remainder below from a zero divisor.
    for (std::uint32_t i = 0; i < kStartShips && missing > 0 && !eligible.empty(); ++i) {
        const std::uint32_t type = eligible[random.nextUInt32() % eligible.size()];
        Core::RefPtr<Database::Ship> ship;
        createShip(rules, ship, type, true);
        ship->setConvoy(convoy.get());
        convoy->addShip(ship.get());
        ship->setOwner(&trader);
        // The subtraction is unsigned, so a ship larger than the rest sets it to 0 instead of
        // letting it wrap.
        missing = missing > ship->capacity() ? missing - ship->capacity() : 0;
        if (ship->valueByte() > 0) {
            ship->setFlag(true);
        }
        ship->setValueR(std::uint32_t{ship->valueS()} * Database::Ship::kCrewUnit);
    }

    // The convoy joins its owner's list, and its home town's where there is a data part, even when
    // no ship could be drawn for it.
    trader.convoys.emplace_back(convoy.get());
    if (home->dataPart) {
        home->dataPart->convoys.emplace_back(convoy.get());
    }
    return convoy.get();
}

bool createShip(const Shared::DataMgr& rules, Core::RefPtr<Database::Ship>& ship, std::uint32_t type, bool upgraded)
{
    // The caller's reference is replaced before the type is checked: for an unknown type the
    // result is false and the reference holds a blank ship, not null. createInitialConvoy may
    // ignore the result because its types come from the rules' own table.
    ship = Core::makeRef<Database::Ship>();
    const Shared::ShipTypeData* data = rules.shipType(type);
    if (data == nullptr) {
        return false;
    }
    Database::Ship& made = *ship;
    const std::uint8_t guns = data->gunCount(0);
    made.setType(static_cast<std::uint8_t>(type));
    made.setCapacity(static_cast<std::uint16_t>(data->capacity));
    made.setMaximumHitPoints(data->maxHp);
    made.setHitPoints(data->maxHp);
    made.setSpeed(static_cast<float>(data->speedMax));
    made.setValueByte(guns);
    // The crew at the guns follows from their number: 10 guns with 4 men each make 40.
    made.setValueS(static_cast<std::uint16_t>(std::uint32_t{guns} * rules.crewmenAtGun()));
    made.setByteT(0);
    made.setFlagByte(static_cast<std::uint8_t>(data->riverValue & Database::Ship::kFlagByteBit));
    if (upgraded) {
        if (const auto level = Shared::DbAccess::shipUpgradeStats(rules, made, 1)) {
            made.applyUpgrade(1, level->guns, level->maximumHull, level->capacity,
                              static_cast<std::uint16_t>(level->gunCrew));
        }
    }
    // This comes after the upgrade, which brings its own gun crew; worked out earlier, it would
    // still rest on the crew of the basic ship.
    made.setValueR(std::uint32_t{made.valueS()} * Database::Ship::kCrewUnit);
    return true;
}

// ---- Stocks and the scenario town ----

void setInitialStocks(RuleContext& context, World& world)
{
    const Database::RecordArray<Town> towns = world.towns();
    for (auto it = towns.rbegin(); it != towns.rend(); ++it) {
        Town* town = it->get();
        if (town == nullptr || town->market() == nullptr) {
            continue;
        }
        // The thresholds are refreshed first because the opening stock of each good is taken from
        // them.
        refreshStockThresholds(context, *town);
        Database::TradeContainer& market = *town->market();
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            const auto thresholds = market.stockThresholds(good);
            // A good with a count in countA starts at its first threshold, any other at its
            // second.
            const std::uint32_t stock = market.countA(good) != 0 ? thresholds[0] : thresholds[1];
            market.setGoods(good, stock, 0.0f);
        }
    }
}

void developScenarioTown(RuleContext& context, Town& town)
{
    Trader* trader = Shared::DbAccess::townPrimaryTrader(&town);
    Office* office = trader != nullptr ? trader->findOffice(&town) : nullptr;
    Database::TradeContainer* market = town.market();
    if (office == nullptr || market == nullptr) {
        return;
    }
    const std::uint32_t citizens = Shared::DbAccess::TownValues::citizens(*market);
    if (citizens < kScenarioCitizens) {
        // A town of 1000 citizens lacks (4000 - 1000) / 4 = 750 workers. At 3998 citizens the
        // division gives 0 and nothing is built.
        std::int64_t missing = (kScenarioCitizens - citizens) / kCitizensPerWorker;
        market->setSailors(static_cast<std::uint32_t>(missing));
        const auto& workers = context.rules().tradeSystem.workersPerBuilding;
        const auto goods = productionGoods(town);
        while (missing > 0) {
            std::int64_t round = 0;
            for (std::size_t k = 0; k < goods.size() && missing > 0; ++k) {
                if (goods[k] > BuildingType::kLastProduction) {
                    continue;
                }
                buildBusinessAndHouse(context, *office, town, static_cast<std::uint8_t>(goods[k]));
                // The workers are taken off whether or not a site was found, so the loop also ends
                // in a town that has no room left.
                missing -= workers[goods[k]];
                round += workers[goods[k]];
            }
            // A pass over all goods that took off no workers would repeat for ever. This happens
            // when none of the goods has a business or their businesses employ nobody.
            if (round == 0) {
                CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::developScenarioTown",
                            "Town %u: its goods' businesses employ no workers; the town does not grow", town.index);
                break;
            }
        }
    }
    refreshOfficeStatistics(context, *office);
}

// ---- Placing start buildings ----

void connectBuildingToRoads(Town& town, const RoadPlan& site) { activateRoadChain(nullptr, town, site.road); }

Building* placeStartOfficeBuilding(RuleContext& context, Office& office, RoadPlan& site, std::uint8_t type)
{
    Town* town = office.town.get();
    if (town == nullptr) {
        return nullptr;
    }
    // An office building carries the world's current step as its stamp, while a town building is
    // placed with 0.
    Building* building = placeBuilding(*town, &office, site, type, worldStep(*town));
    connectBuildingRoads(*building, context.rules());
    return building;
}

Building* placeStartTownBuilding(RuleContext&, Town& town, RoadPlan& site, std::uint8_t type)
{
    Office* office = nullptr;
    // A town building goes to the office of the trader living in the town. Where there is no such
    // trader, or he has no office there, it belongs to no office.
    if (Trader* resident = town.getResidentTrader()) {
        office = resident->findOffice(&town);
    }
    return placeBuilding(town, office, site, type, 0);
}

} // namespace Server::DbAccess
