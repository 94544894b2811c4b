// The world's owner: whole worlds (the fixture world with a record of every class, a world of
// realistic size, an authored world) are freed completely when it goes, a record held elsewhere
// outlives the world only as an empty shell, and moving hands the world on to exactly one owner.
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/World/WorldOwner.h"
#include "database/WorldSamples.h"
#include "support/TestWorld.h"
#include "support/WorldGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using Database::WorldOwner;

// Shares one authored world between the tests. The method is static, so it can be stored in a
// std::function without a test object.
class WorldOwnerTest : public RecordTest::DatabaseFixture {
protected:
    // Two towns with a trader's office in each, a convoy lying in the first with ships and a
    // captain, one at sea, and a building of the office in the second town.
    static WorldOwner authoredWorld()
    {
        // Towns, traders and offices are referred to by the order in which they are added here,
        // and pirates count too: owner 2 is the third trader, although the finished world lists
        // that one under its pirates. office(0, 1) is the player's office in the second town, and
        // the building's .office = 1 refers to it.
        return TestSupport::TestWorld()
            .time(700)
            .town({.market = true, .mayorBalance = true})
            .town({.region = 1})
            .trader({.home = 0, .player = true, .money = 5000})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
            .trader({.kind = Database::Trader::kFirstPirateKind})
            .office(0, 0)
            .office(0, 1)
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 3, .captain = true})
            .convoy({.owner = 2, .cell = {7, 9}, .ships = 1})
            .building({.town = 1, .office = 1, .type = 4, .pose = {10.0f, 20.0f, 0.0f}})
            .build();
    }
};

TEST_F(WorldOwnerTest, WholeWorldsAreFreedWhenTheOwnerGoes)
{
    // Each entry is a recipe, not a world: the worlds are made one at a time inside the loop, so
    // the count can fall to 0 as each goes.
    const struct {
        const char* name;
        std::function<WorldOwner()> make;
    } worlds[] = {
        {"fixture world", [] { return WorldOwner(WorldSamples::fixtureWorld()); }},
        {"realistic world",
         [] { return WorldOwner(WorldGenerator::generate({.towns = 6, .convoys = 40, .events = 100})); }},
        {"authored world", authoredWorld},
    };
    for (const auto& world : worlds) {
        SCOPED_TRACE(world.name);
        RecordTest::LiveObjects live;
        {
            const WorldOwner owner = world.make();
            ASSERT_TRUE(owner);
            // Without records to count, the check after the block would prove nothing.
            EXPECT_GT(live.count(), 10);
        }
        EXPECT_EQ(live.count(), 0) << "records outlived their world";
    }
}

// Follows links from both ends: an office is found from its trader and its town, a docked convoy
// also in its town's data part, a building also in its office. Sizes that later lines index into
// are asserted, so a wrong count ends the test before a bad access.
TEST_F(WorldOwnerTest, AuthoredWorldIsLinkedTheWayTheGameLinksIt)
{
    const WorldOwner world = authoredWorld();
    ASSERT_EQ(world->towns().size(), 2u);
    ASSERT_EQ(world->traders().size(), 2u);
    ASSERT_EQ(world->pirates().traders[0].size(), 1u);
    EXPECT_EQ(world->locationData().size(), 2u);
    EXPECT_EQ(world->missionBlock().townWords.size(), 2u);
    EXPECT_EQ(world->worldTime(), 700u);

    const Database::Town& lubeck = *world->towns()[0];
    EXPECT_TRUE(lubeck.market());
    EXPECT_TRUE(lubeck.mayorBalance);
    EXPECT_EQ(world->towns()[1]->index, 1u);
    EXPECT_EQ(world->towns()[1]->region, 1u);

    const Database::Trader& player = *world->traders()[0];
    EXPECT_TRUE(player.playerData);
    EXPECT_EQ(player.money(), 5000);
    EXPECT_EQ(player.homeTown.get(), &lubeck);
    EXPECT_EQ(player.world.get(), world.get());
    ASSERT_EQ(player.offices.size(), 2u);
    EXPECT_EQ(lubeck.offices.size(), 1u);

    ASSERT_EQ(player.convoys.size(), 1u);
    const Database::Convoy& docked = *player.convoys[0];
    EXPECT_EQ(docked.ships().size(), 3u);
    EXPECT_TRUE(docked.captain());
    EXPECT_TRUE(docked.cargo());
    EXPECT_EQ(docked.location(), &lubeck);
    EXPECT_EQ(lubeck.dataPart->convoys.size(), 1u);
    const Database::Convoy& atSea = *world->pirates().traders[0][0]->convoys.at(0);
    EXPECT_EQ(atSea.mode(), 7u);
    EXPECT_EQ(atSea.mover().cell(), (Database::SeaMapCell{7, 9}));

    const Database::Town& visby = *world->towns()[1];
    ASSERT_EQ(visby.buildings.size(), 1u);
    EXPECT_EQ(visby.buildings[0]->office.get(), player.offices[1].get());
    EXPECT_EQ(player.offices[1]->buildings.size(), 1u);
}

TEST_F(WorldOwnerTest, ARecordHeldElsewhereOutlivesTheWorldEmpty)
{
    RecordTest::LiveObjects live;
    {
        // Declared outside the world's block, so that this reference is the only one left when the
        // world goes; the town itself is freed at the end of the outer block.
        Core::RefPtr<Database::Town> kept;
        {
            const WorldOwner world = authoredWorld();
            kept = world->towns()[0];
        }
        // A count of 1 means that no other record still holds a reference to the town.
        ASSERT_EQ(kept->referenceCount(), 1u);
        EXPECT_FALSE(kept->dataPart) << "taken apart with its world";
        EXPECT_TRUE(kept->offices.empty());
        EXPECT_FALSE(kept->getWorld());
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(WorldOwnerTest, MovingHandsTheWorldToOneOwner)
{
    RecordTest::LiveObjects live;
    {
        WorldOwner first = authoredWorld();
        Database::World* world = first.get();
        WorldOwner second(std::move(first));
        EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): the moved-from owner is empty
        EXPECT_EQ(second.get(), world);
        first = WorldOwner();
        EXPECT_EQ(second->towns().size(), 2u) << "the moved-from owner took nothing apart";

        // Assigning to an owner takes the world it held apart.
        const int both = live.count();
        WorldOwner third = authoredWorld();
        EXPECT_GT(live.count(), both);
        third = std::move(second);
        EXPECT_EQ(live.count(), both);
        EXPECT_EQ(third.get(), world);
        EXPECT_EQ(third->towns().size(), 2u);

        // The second name makes this a move of the object onto itself; releasing the held world
        // before taking the new one would lose it here.
        WorldOwner& same = third;
        third = std::move(same);
        EXPECT_EQ(third.get(), world) << "assigned to itself, the owner keeps its world";

        // reset() frees the world at once, with the owner still in scope, and can be repeated on
        // an empty owner.
        third.reset();
        EXPECT_FALSE(third);
        EXPECT_EQ(live.count(), 0);
        third.reset();
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(WorldOwnerTest, AWorldNeverBuiltIsTakenApartWithItsBuilder)
{
    RecordTest::LiveObjects live;
    {
        TestSupport::TestWorld unfinished;
        // build() is not called, so no WorldOwner ever receives these records; the builder has to
        // free them, links between them included, when it goes.
        unfinished.town().trader({.home = 0}).office(0, 0).convoy({.owner = 0, .town = 0, .ships = 2});
        EXPECT_GT(live.count(), 0);
    }
    EXPECT_EQ(live.count(), 0);
}

} // namespace
