/*
 * Keeps a server-side tree of records under one root and runs it against a client's copy through
 * the loopback. Tests fill the tree with addTown and addTrader, call start(), push actions, and
 * then compare their own records with those reached through client(). The helpers return plain
 * pointers while the lists under the root own the records, so a pointer is good only as long as
 * its record stays in the tree.
 */
#pragma once
// A small game world for the database-action tests: a root record that reaches the world and
// whatever the world's own lists do not (the data parts of the towns, traders, ports, events
// of the world), helpers that build towns and traders, and the loopback over it.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Events/Event.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Teardown.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ActionLoopback.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <memory>

namespace SharedTest {

class ActionRoot : public Database::Record<ActionRoot> {
public:
    static constexpr const char* kTypeName = "ActionTestRoot";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        // Only members named here are visited when the root is serialized, so a new list must be
        // added to this line as well.
        v.field(self.world, self.locationData, self.traders, self.ports, self.worldEvents);
    }

    Core::RefPtr<Database::World> world;
    Database::RecordArray<Database::HideoutData> locationData;
    Database::RecordArray<Database::Trader> traders;
    Database::RecordArray<Database::Port> ports;
    Database::RecordArray<Database::Event> worldEvents;
};

class ActionWorldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the type registration, which goes through the TypeLibrary singleton, and is
        // released last in TearDown for the same reason.
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        Serialization::TypeLibrary::instance()->registerType<Database::World>();
        Serialization::TypeLibrary::instance()->registerType<ActionRoot>();
        root = Core::makeRef<ActionRoot>();
        root->world = Core::makeRef<Database::World>();
        // These counters are globals and would otherwise carry their counts over from the test
        // before.
        TestSupport::g_clientNotifications = 0;
        TestSupport::g_serverBookkeeping = 0;
    }
    void TearDown() override
    {
        // The loopback was built on the root, so it goes first. The records refer to one another,
        // as a town and its data do, so the tree is taken apart before the last reference to the
        // root is dropped.
        loop.reset();
        Database::takeApart(root.get());
        root.reset();
        m_singletons.reset();
    }

    Database::World& world() const { return *root->world; }

    // The index is a value of the town itself, not its position: after addTown(2, 1) on an empty
    // world the town is clientTown(0).
    Database::Town* addTown(std::uint8_t index, std::uint8_t region)
    {
        auto town = Core::makeRef<Database::Town>();
        auto data = Core::makeRef<Database::HideoutData>();
        data->owner = town.get();
        town->initialize(root->world.get(), nullptr, index, region, 0, data.get());
        root->world->towns().push_back(town);
        root->locationData.push_back(data);
        return town.get();
    }

    // Enters the trader under the root only. A test that needs it among the world's traders must
    // add it to world().traders() itself.
    Database::Trader* addTrader(Database::Town* home, std::uint32_t kind)
    {
        auto trader = Core::makeRef<Database::Trader>();
        trader->initialize(home, kind, {}, nullptr);
        root->traders.push_back(trader);
        return trader.get();
    }

    // The client's copy of the root; after start().
    ActionRoot& client() const { return loop->clientRootAs<ActionRoot>(); }
    Database::Town& clientTown(std::size_t i) const { return *client().world->towns().at(i); }

    TestSupport::ActionLoopback& start()
    {
        loop = std::make_unique<TestSupport::ActionLoopback>(*root);
        loop->serverContext().setRules(tables.get());
        loop->clientContext().setRules(tables.get());
        return *loop;
    }

    // Empty rule tables, from construction on: sea maps keep them.
    const Core::RefPtr<Shared::DataMgr> tables = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<ActionRoot> root;
    std::unique_ptr<TestSupport::ActionLoopback> loop;

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace SharedTest
