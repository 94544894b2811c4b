#pragma once
// One action stream from a peer read into two client worlds and executed there with the rule
// tables given: a world of sample records, and a town with its map, guild, trader, decoration,
// house and construction site. A refused stream queues nothing and leaves the reader's
// Translation exactly as it was; every record a stream created is taken apart afterwards.
#include "FuzzCheck.h"
#include "TypeSetup.h"

#include "database/Teardown.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/SystemActions.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Sync/SyncAction.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/BlankMaps.h"
#include "support/SampleActions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>


// Actions that read structures through the binary archives need the type library, as in the game.
inline void registerActionStreamTypes()
{
    Database::registerDatabaseTypes(installTypeLibrary());
}

// The host's change synchronisation as a joined client reads it: checked when read, applied to
// the records it names when executed.
class FuzzChanges final : public Shared::SyncAction {
public:
    explicit FuzzChanges(const Shared::Translation& ids) : m_ids(ids) {}
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void execute(Shared::ActionContext&) override { applyStaged(m_ids, nullptr); }

private:
    const Shared::Translation& m_ids;
};

// The host's whole world as a joined client takes it: the save form read checked, then let go.
class FuzzWholeWorld final : public Server::ServerActionSyncWorld {
public:
    void execute(Shared::ActionContext&) override
    {
        if (blob().size() <= 1) {
            return;
        }
        Core::RefPtr<Database::World> world;
        if (Serialization::loadCheckedObjectFromBytes(blob().data() + 1, static_cast<int>(blob().size() - 1), world).ok() &&
            world) {
            Database::takeApart(world.get());
        }
    }
};

template <class Queue>
void addHostCreators(Queue& queue, const Shared::Translation& ids)
{
    queue.setCreator(Shared::Sv2ClActionType::Sync, [&ids] { return new FuzzChanges(ids); });
    queue.setCreator(Shared::Sv2ClActionType::SyncWorld, [] { return new FuzzWholeWorld(); });
}

inline int runActionStream(const Shared::DataMgr* rules, const std::uint8_t* data, std::size_t size)
{
    {
        // A client's copy of a world of two towns, mapped as 1, 2 and 3.
        auto world = Core::makeRef<Samples::World>();
        std::array<Core::RefPtr<Samples::Town>, 2> towns = {Core::makeRef<Samples::Town>(),
                                                             Core::makeRef<Samples::Town>()};
        Shared::Translation ids;
        Shared::ActionContext context(nullptr, &ids, rules);
        const TestSupport::BlankMaps maps;
        context.setNavMap(maps.navMap.get());
        context.setNames(maps.names.get());
        ids.add(1, *world);
        for (std::size_t i = 0; i < towns.size(); ++i) {
            towns[i]->world = world;
            world->towns.push_back(towns[i]);
            ids.add(static_cast<std::uint32_t>(i + 2), *towns[i]);
        }

        // Every shared action's client class, with the sample actions under three numbers.
        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        Samples::addSampleCreators(queue);
        addHostCreators(queue, ids);

        const int live = Samples::g_live;
        const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
        if (!result.ok()) {
            fuzzCheck(queue.empty());
            fuzzCheck(Samples::g_live == live);
            fuzzCheck(ids.size() == 3 && ids.nextId() == 4);
            fuzzCheck(ids.find(1) == world.get() && world->id() == 1);
            for (std::size_t i = 0; i < towns.size(); ++i) {
                fuzzCheck(ids.find(static_cast<std::uint32_t>(i + 2)) == towns[i].get());
                fuzzCheck(towns[i]->id() == i + 2);
                fuzzCheck(towns[i]->referenceCount() == 3); // the world's, the Translation's, ours
            }
        }
        queue.executeAll(context);
        // The records the actions created may hold each other: taken apart once unmapped.
        std::vector<Core::RefPtr<Database::Data>> created;
        ids.forEachRecord([&](std::uint32_t, Database::Data& record) {
            if (record.id() > 3) {
                created.emplace_back(&record);
            }
        });
        ids.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
        Database::takeApart(world.get());
        for (auto& town : towns) {
            Database::takeApart(town.get());
        }
    }
    fuzzCheck(Samples::g_live == 0);
    {
        // A client's town with its map (a ring, a street and a house on it), guild and a
        // decoration, a trader, the house and its construction site: 1 to 6.
        auto town = Core::makeRef<Database::Town>();
        auto guild = Core::makeRef<Database::Guild>();
        auto trader = Core::makeRef<Database::Trader>();
        auto decoration = Core::makeRef<Database::DecoObject>();
        auto house = Core::makeRef<Database::Building>();
        auto site = Database::BuildingConstruction::create();
        decoration->initialize(town.get(), {}, 1);
        town->map.addDecoObject(decoration.get());
        town->guild = guild;
        town->map.roads().addSegment(15, std::vector<Database::Vector2>{{0, 0}, {100, 0}});
        town->map.roads().addSegment(6, std::vector<Database::Vector2>{{50, 0}, {50, 20}, {50, 40}});
        house->plot.setFromPoseDefault(Database::Pose{52, 10, 0});
        house->town = town;
        house->road = 1;
        house->sect = 0;
        house->construction = site;
        site->building = house;
        site->town = town;
        town->buildings.push_back(house);
        town->constructions.push_back(site);
        town->map.addBuilding(house.get());
        Shared::Translation ids;
        Shared::ActionContext context(nullptr, &ids, rules);
        const TestSupport::BlankMaps maps;
        context.setNavMap(maps.navMap.get());
        context.setNames(maps.names.get());
        ids.add(1, *town);
        ids.add(2, *guild);
        ids.add(3, *trader);
        ids.add(4, *decoration);
        ids.add(5, *house);
        ids.add(6, *site);

        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        addHostCreators(queue, ids);

        const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
        if (!result.ok()) {
            fuzzCheck(queue.empty());
            fuzzCheck(ids.size() == 6 && ids.nextId() == 7);
        }
        queue.executeAll(context);
        // Records the stream created may hold each other in cycles: each is taken apart too.
        std::vector<Core::RefPtr<Database::Data>> created;
        ids.forEachRecord([&created](std::uint32_t id, Database::Data& record) {
            if (id > 6) {
                created.emplace_back(&record);
            }
        });
        ids.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
        Database::takeApart(town.get());
        Database::takeApart(guild.get());
        Database::takeApart(trader.get());
        Database::takeApart(decoration.get());
        Database::takeApart(house.get());
        Database::takeApart(site.get());
    }
    return 0;
}
