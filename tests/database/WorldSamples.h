#pragma once
// Worlds for the table check and the whole-world tests: a fixture world that holds a record of
// every registered class, tied together the way the game ties them (each location's data part
// in the world's list, traders, battles, storms, flotsam and ports referring back to the world).
#include "BattleSamples.h"
#include "DatabaseSamples.h"
#include "EventSamples.h"
#include "MissionSamples.h"
#include "TownRecordSamples.h"
#include "TownSamples.h"
#include "database/Events/Event.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace WorldSamples {

// Every record reachable from the root, each once.
inline std::vector<Database::Data*> reachableRecords(Database::Data& root)
{
    std::vector<Core::ReferencedObject*> pending = {&root};
    std::unordered_set<const Database::Data*> seen;
    std::vector<Database::Data*> records;
    while (!pending.empty()) {
        auto* record = dynamic_cast<Database::Data*>(pending.back());
        pending.pop_back();
        if (record != nullptr && seen.insert(record).second) {
            records.push_back(record);
            record->collectReferences(pending);
        }
    }
    return records;
}

// As in a running game, every trader is listed in the world and every convoy, trek and office
// has a trader that owns it (and takes it apart with itself).
inline void adoptStrays(Database::World& world, Database::Trader& owner)
{
    std::unordered_set<const Database::Data*> owned;
    for (const Database::Data* record : reachableRecords(world)) {
        if (const auto* trader = dynamic_cast<const Database::Trader*>(record)) {
            for (const auto& convoy : trader->convoys) {
                owned.insert(convoy.get());
            }
            for (const auto& trek : trader->treks) {
                owned.insert(trek.get());
            }
            for (const auto& office : trader->offices) {
                owned.insert(office.get());
            }
        }
    }
    const auto listed = [&world](const Database::Trader* trader) {
        if (Database::contains(world.traders(), trader)) {
            return true;
        }
        for (const auto& list : world.pirates().traders) {
            if (Database::contains(list, trader)) {
                return true;
            }
        }
        return false;
    };
    for (Database::Data* record : reachableRecords(world)) {
        if (auto* convoy = dynamic_cast<Database::Convoy*>(record); convoy != nullptr && !owned.contains(convoy)) {
            owner.convoys.emplace_back(convoy);
        } else if (auto* trek = dynamic_cast<Database::Trek*>(record); trek != nullptr && !owned.contains(trek)) {
            owner.treks.emplace_back(trek);
        } else if (auto* office = dynamic_cast<Database::Office*>(record); office != nullptr && !owned.contains(office)) {
            owner.offices.emplace_back(office);
        } else if (auto* trader = dynamic_cast<Database::Trader*>(record); trader != nullptr && !listed(trader)) {
            world.traders().emplace_back(trader);
        }
    }
}

// Everything but the records: settings, time, sites, names, markers, chronicle, statistics
// (already in their normalised form, 41 periods, when asked for), research and cells.
inline void fillValues(Database::World& world, bool statistics = true)
{
    Database::RowTable rows;
    rows.rows.push_back({{1, 2, 3, 4, 5}});
    world.initializeSettings(rows, {10, 20, 30, 40, 50}, 1, 1, 2, true);
    world.setWorldTime(0x12345);
    world.setValueE(0x12345 + 256);
    world.setFlagF(1);
    world.setValueG(0x12345 + 1024);
    world.researchSites().setWord(0, 0x22);
    world.researchedSites().setWord(1, 0x8000);
    world.thirdSites().setWord(7, 3);
    std::array<Database::NameUsage::Counts, Database::NameUsage::kRegionCount> counts = {};
    counts[0] = {3, 2, 1};
    counts[5] = {1, 4, 0};
    world.resetNameUsage(counts, 2);
    world.useName(0, 2, 1);
    world.markerIndex().worldValues() = {7, 8, 9};
    world.addChronicleEntry({256, 3, 0x1234, 5, 2});
    world.addChronicleEntry({512, 9, 0, 0, 7});
    if (statistics) {
        world.statistics().reset(40, 1024);
        world.statistics().periods[0].samples.push_back({5, 6, {1, 2, 3}});
        world.statistics().periods.back().sums.sum = 77;
    }
    world.research().initialize(4, 100, 200, 3);
    world.research().remainingValues = {10.5f, 0.0f, 3.25f};
    world.research().currentIndex = 2;
    world.cells() = {{3, 4}, {0xFFFF, 0xFFFF}, {500, 2}};
    world.addPlayTime(3600.5f);
    world.pirates().value = 0xABCD;
    world.pirates().stock.setCapacity(900);
    world.pirates().stock.setGoods(4, 120, 2.5f);
    world.missionBlock().townWords.back() = 6;
}

// The world's special record: a trade route between its town and a stranger.
inline Core::RefPtr<Database::AutoTradeRoute> specialRoute(Database::Town& town)
{
    auto route = Core::makeRef<Database::AutoTradeRoute>();
    route->setId(400);
    route->setName(u"Runde");
    route->addStop(&town)->setFirst(20, 3, 1.5f);
    route->addStop(nullptr);
    return route;
}

// A small world for the table check: its values (no statistics periods), a special record, a
// storm, flotsam and a port that refer back to it, a clan in its history and a mission.
inline Core::RefPtr<Database::World> populatedWorld()
{
    using namespace Database;
    auto world = Core::makeRef<World>();
    world->setId(1);
    auto town = Core::makeRef<Town>();
    town->setId(2);
    town->index = 4;
    world->addTown(town.get());
    world->setSpecialRecord(specialRoute(*town).get());
    BattleSamples::storm(world.get());
    BattleSamples::flotsam(world.get());
    world->ports().push_back(MissionSamples::port(world.get()));
    world->pirates().clanHistory.push_back(MissionSamples::closedClan());
    auto mission = Core::makeRef<Mission>();
    mission->setId(3);
    mission->assign(0xBEEF, nullptr, town.get(), Mission::kStateNew, MissionObjects{});
    world->missionBlock().finishedMissions.push_back(mission);
    fillValues(*world, false);
    return world;
}

// A world holding a record of every registered class with references across them and the
// owner and owned cycles of the game.
inline Core::RefPtr<Database::World> fixtureWorld()
{
    using namespace Database;
    auto world = Core::makeRef<World>();
    world->setId(1);

    Core::RefPtr<Town> town = TownSamples::town(true, world.get());
    world->addTown(town.get());
    Core::RefPtr<Hideout> hideout = TownSamples::hideout(world.get());
    world->pirates().hideouts.push_back(hideout);

    Core::RefPtr<Trader> merchant = DatabaseSamples::trader();
    merchant->world = world;
    world->traders().push_back(merchant);
    Core::RefPtr<Trader> pirates = DatabaseSamples::pirates();
    pirates->hideout = hideout;
    pirates->world = world;
    world->pirates().traders[0].push_back(pirates);
    world->pirates().traders[2].push_back(pirates); // listed twice
    world->pirates().clanHistory.push_back(MissionSamples::closedClan());

    world->seaBattles().push_back(BattleSamples::seaBattle(world.get()));
    world->trekBattles().push_back(BattleSamples::trekBattle(world.get()));
    BattleSamples::storm(world.get());
    BattleSamples::flotsam(world.get());
    world->ports().push_back(MissionSamples::port(world.get()));
    world->ports().back()->setLinked(town.get());
    world->sovereigns().push_back(TownRecordSamples::sovereign());

    Core::RefPtr<Mission> mission = MissionSamples::mission();
    world->missionBlock().missions.push_back(mission);
    auto second = Core::makeRef<Mission>();
    second->setId(311);
    second->assign(0xBEEF, merchant.get(), town.get(), Mission::kStateSucceeded, MissionObjects{});
    world->missionBlock().finishedMissions.push_back(second);

    for (const EventSamples::Sample& sample : EventSamples::samples()) {
        const Core::RefPtr<Event> event = sample.make();
        if (std::strncmp(sample.name, "EventWorld", 10) == 0) {
            world->worldEvents().push_back(event);
        } else if (std::strncmp(sample.name, "EventMission", 12) == 0) {
            world->missionBlock().events.push_back(event);
        } else if (std::strcmp(sample.name, "EventHideoutRaid") == 0) {
            hideout->dataPart->events.push_back(event);
        } else if (sample.kind != EventTownElection::kKind) {
            town->dataPart->events.push_back(event);
        }
    }

    world->setSpecialRecord(specialRoute(*town).get());
    fillValues(*world);
    adoptStrays(*world, *merchant);
    return world;
}

} // namespace WorldSamples
