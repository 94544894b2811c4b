// A world on one side of a game: the server's world numbered in walking order, a client's copy
// read from its save form under the ids it carries (and refused whole when the form is damaged
// or names two records by one id), and the Translation letting go before the world comes apart.
#include "shared/Sync/SyncedWorld.h"

#include "database/DatabaseTypes.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/SampleFixture.h"
#include "shared/Sync/WorldWalk.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Shared::SyncedWorld;
using Shared::Translation;

// Builds one small world with TestWorld and passes it through SyncedWorld, comparing records, ids
// and bytes on either side. The server numbers the records; its save form carries those ids to a
// client, through clientCopy or through join on bytes the test has altered. The tests then look
// records up by id in each side's Translation and compare them with the world itself. The later
// tests hold an extra reference to a record across a reset or a move, so that its state after
// release can still be read.
class SyncedWorldTest : public SharedTest::SampleFixture {
protected:
    void SetUp() override
    {
        // The types are registered before any test body runs, since the tests save worlds to bytes
        // and read them back.
        SampleFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
    }

    // Two towns, a player with an office and a convoy of two ships under a captain in the first
    // town, and a pirate at sea.
    static Database::WorldOwner authoredWorld()
    {
        // Owners and towns are named by their position in the calls, counted from 0: owner 1 is
        // the pirate trader added second, and town 1 is the second town.
        return TestSupport::TestWorld()
            .time(4096)
            .town({.market = true})
            .town({.region = 2, .mayorBalance = true})
            .trader({.home = 0, .player = true, .money = 300})
            .trader({.kind = Database::Trader::kFirstPirateKind})
            .office(0, 1)
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .captain = true})
            .convoy({.owner = 1, .cell = {3, 4}, .ships = 1})
            .building({.town = 1, .office = 0, .type = 7})
            .build();
    }

    // The records of the world in walking order, each once.
    static std::vector<Database::Data*> walked(Database::World& world)
    {
        std::vector<Database::Data*> records;
        Shared::WorldWalk::visit(world, [&](Database::Data& record) {
            // A record met again keeps the place of its first meeting. The linear search preserves
            // that order, which the numbering test depends on.
            if (std::find(records.begin(), records.end(), &record) == records.end()) {
                records.push_back(&record);
            }
        });
        return records;
    }
};

TEST_F(SyncedWorldTest, TheServersRecordsAreNumberedInWalkingOrder)
{
    const SyncedWorld server = SyncedWorld::server(authoredWorld());
    ASSERT_TRUE(server);
    const std::vector<Database::Data*> records = walked(*server);
    // Guards against an empty or tiny walk, for which the loop below would prove little.
    ASSERT_GT(records.size(), 10u);
    EXPECT_EQ(server.translation().size(), records.size());
    // Ids start at 1 and leave no gaps, so with 12 records the ids are 1 to 12 and the next is 13.
    EXPECT_EQ(server.translation().nextId(), records.size() + 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->id(), i + 1);
        EXPECT_EQ(server.translation().find(static_cast<std::uint32_t>(i + 1)), records[i]);
    }
}

TEST_F(SyncedWorldTest, AClientsCopySavesToTheServersBytesUnderTheSameIds)
{
    const SyncedWorld server = SyncedWorld::server(authoredWorld());
    const SyncedWorld client = server.clientCopy();
    ASSERT_TRUE(client);
    EXPECT_NE(client.world(), server.world());
    EXPECT_EQ(client.saveForm(), server.saveForm());
    EXPECT_EQ(client.translation().size(), server.translation().size());
    EXPECT_EQ(client.translation().nextId(), server.translation().nextId());
    server.translation().forEachRecord([&](std::uint32_t id, const Database::Data& record) {
        const Database::Data* copy = client.translation().find(id);
        // The assertion leaves only the lambda, so the walk goes on with the next record. It also
        // keeps typeid below from dereferencing a null pointer.
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_NE(copy, &record);
        EXPECT_EQ(typeid(*copy), typeid(record)) << id;
    });
    // The id must lead to the very object in the client's own town list, not to an equal one
    // elsewhere.
    EXPECT_EQ(client.translation().find(client->towns()[1]->id()), client->towns()[1].get());
}

TEST_F(SyncedWorldTest, ADamagedSaveFormLeavesNoWorld)
{
    const SyncedWorld server = SyncedWorld::server(authoredWorld());
    const std::vector<std::uint8_t> bytes = server.saveForm();
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
    SyncedWorld client = server.clientCopy();
    ASSERT_TRUE(client);

    // The client already holds a world here, so this shows that a failed join does not fall back
    // to it.
    const SyncedWorld::JoinResult result = client.join(cut);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.load.error(), Serialization::LoadError::ShortRead) << result.load.describe();
    EXPECT_FALSE(client) << "the world held before is gone too";
    EXPECT_EQ(client.translation().size(), 0u);

    // The same object can join again after a failure, and the whole bytes then give the full
    // world.
    ASSERT_TRUE(client.join(bytes).ok());
    EXPECT_EQ(client.saveForm(), bytes);
}

TEST_F(SyncedWorldTest, TwoRecordsUnderOneIdAreRefused)
{
    Database::WorldOwner world = authoredWorld();
    // The ids are set by hand and saved directly, because numbering by SyncedWorld::server would
    // give the two towns different ones.
    world->setId(1);
    world->towns()[0]->setId(5);
    world->towns()[1]->setId(5);
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world.get());

    SyncedWorld client;
    const SyncedWorld::JoinResult result = client.join(bytes);
    // The bytes themselves load, and the refusal comes from adding the ids; ok() therefore covers
    // both stages.
    EXPECT_TRUE(result.load.ok()) << result.load.describe();
    EXPECT_EQ(result.ids, Translation::AddResult::IdInUse);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(client);
    EXPECT_EQ(client.translation().size(), 0u);
}

TEST_F(SyncedWorldTest, TheTranslationLetsGoBeforeTheWorldComesApart)
{
    SyncedWorld server = SyncedWorld::server(authoredWorld());
    // This reference keeps the town alive past the reset, so that the checks below can read it.
    Core::RefPtr<Database::Town> kept = server->towns()[0];
    ASSERT_NE(kept->id(), 0u);
    server.reset();
    EXPECT_FALSE(server);
    EXPECT_EQ(server.translation().size(), 0u);
    EXPECT_EQ(kept->id(), 0u) << "unmapped";
    EXPECT_EQ(kept->referenceCount(), 1u) << "held by nothing but the test";
    EXPECT_FALSE(kept->dataPart) << "taken apart";
}

TEST_F(SyncedWorldTest, MovingKeepsTheTranslationAndOneOwner)
{
    SyncedWorld first = SyncedWorld::server(authoredWorld());
    // Plain addresses are noted before the move, to show that the same Translation and world
    // change hands rather than being rebuilt.
    Translation* ids = &first.translation();
    Database::World* world = first.world();
    SyncedWorld second(std::move(first));
    EXPECT_EQ(&second.translation(), ids);
    EXPECT_EQ(second.world(), world);
    EXPECT_EQ(ids->find(1), world);

    SyncedWorld third = second.clientCopy();
    // The assignment below has to release this world, and the extra reference keeps it readable
    // afterwards.
    Core::RefPtr<Database::World> replaced = third.world();
    third = std::move(second);
    EXPECT_EQ(&third.translation(), ids);
    EXPECT_EQ(third.world(), world);
    EXPECT_EQ(replaced->id(), 0u) << "the copy it held was unmapped";
    EXPECT_TRUE(replaced->towns().empty()) << "and taken apart";
}

} // namespace
