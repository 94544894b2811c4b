// The server's sea map: the goods on their way to each town, as the map is built and as convoys
// and treks come and go, and the wear per ship type.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Database::SeaMapCell;
using Server::IncomingGoods;

// One more than the towns the world holds, so the table must follow the definitions: the fourth
// entry exists and stays at zero.
constexpr std::size_t kTownDefinitions = 4;

// Three towns of four defined; a player with convoys at sea: 0 and 1 bound for town 1, 2 without a
// cargo container, 3 for a sea cell, 4 for a hideout; and a trek on its way to town 2.
class ServerSeaMapTest : public ServerTest::ServerFixture {
protected:
    ServerSeaMapTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->towns.resize(kTownDefinitions);
        m_world.town({.cell = SeaMapCell{10, 10}})
            .town({.cell = SeaMapCell{40, 12}})
            .town({.cell = SeaMapCell{60, 30}})
            .trader({.home = 0, .player = true})
            .convoy({.owner = 0, .cell = {20, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 0, .cell = {22, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 0, .cell = {24, 20}, .ships = 1})
            .convoy({.owner = 0, .cell = {26, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 0, .cell = {28, 20}, .cargo = true, .ships = 1});
        // Both convoys for town 1 carry good 3, so its sum, 30 + 5 = 35, shows that loads are
        // added, while good 7 shows a single load. The 99s on convoys 3 and 4 would stand out if
        // such a convoy were counted.
        convoy(0).cargo()->setGoods(3, 30, 10.0f);
        convoy(1).cargo()->setGoods(3, 5, 10.0f);
        convoy(1).cargo()->setGoods(7, 8, 10.0f);
        convoy(3).cargo()->setGoods(3, 99, 10.0f);
        convoy(4).cargo()->setGoods(3, 99, 10.0f);
        for (const std::size_t c : {0u, 1u, 2u}) {
            convoy(c).setTargetTown(&town(1));
        }
        convoy(3).setTargetPosition(SeaMapCell{50, 50});
        m_hideout->mapNode.setPosition(70, 70, SeaMapCell{70, 70});
        // A hideout is given through the same call as a town, so the map has to tell the two apart
        // by the target itself.
        convoy(4).setTargetTown(m_hideout.get());

        m_trek = Core::makeRef<Database::Trek>();
        m_trek->initialize(&m_world.traderAt(0), 1, nullptr, Core::makeRef<Database::GoodsContainer>().get(), 0);
        m_trek->cargo()->setGoods(9, 12, 4.0f);
        m_trek->setRecordX(&town(2));
        m_trek->mover().setPosition(30, 30, SeaMapCell{30, 30});
    }
    ~ServerSeaMapTest() override
    {
        // The map is cleared first, because clearing unlinks convoys, which must still exist at
        // that point; destroyContents() comes after it.
        m_server.seaMap().clear();
        m_world.world().destroyContents();
    }

    Server::ServerSeaMap& seaMap() { return m_server.seaMap(); }
    // Left to each test to call, so that a test can change the rules before the map is built from
    // them.
    void initialize() { seaMap().initialize(m_server, &m_world.world()); }
    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Convoy& convoy(std::size_t i) { return m_world.convoyAt(i); }
    // Returns a copy, so an entry kept in a variable would not follow later changes; the tests ask
    // anew after each step.
    IncomingGoods::Entry entry(std::uint8_t town) { return seaMap().incomingFor(town); }

    // Declared ahead of the world, so it is constructed before it and destroyed after it.
    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
    Core::RefPtr<Database::Hideout> m_hideout = Core::makeRef<Database::Hideout>();
    Core::RefPtr<Database::Trek> m_trek;
};

TEST_F(ServerSeaMapTest, BuildingTheMapCountsConvoysAndTreksBoundForTownsWithGoods)
{
    initialize();
    const IncomingGoods& incoming = seaMap().incoming();
    EXPECT_EQ(incoming.entries.size(), kTownDefinitions) << "one entry per town definition";
    EXPECT_EQ(incoming.convoyCount, 2u) << "no cargo container, a sea cell or a hideout is never counted";
    EXPECT_EQ(incoming.trekCount, 1u);
    EXPECT_EQ(entry(1).count, 2u);
    EXPECT_EQ(entry(1).amounts[3], 35u);
    EXPECT_EQ(entry(1).amounts[7], 8u);
    EXPECT_EQ(entry(2).count, 1u);
    EXPECT_EQ(entry(2).amounts[9], 12u);
    EXPECT_EQ(entry(0).count, 0u);
    EXPECT_EQ(entry(3).count, 0u);

    // A new world's map starts from nothing.
    seaMap().rebuildIncoming();
    EXPECT_EQ(seaMap().incoming().convoyCount, 2u);
    EXPECT_EQ(entry(1).amounts[3], 35u) << "rebuilt, not added twice";
}

TEST_F(ServerSeaMapTest, ConvoysTakenOffAndPutOnTheMapFollowTheirTargets)
{
    initialize();
    // Taking convoy 0 off subtracts its 30 of good 3, and 35 less 30 leaves the 5 of convoy 1.
    seaMap().removeConvoy(&convoy(0));
    EXPECT_FALSE(convoy(0).mover().isLinked());
    EXPECT_EQ(entry(1).count, 1u);
    EXPECT_EQ(entry(1).amounts[3], 5u);
    EXPECT_EQ(seaMap().incoming().convoyCount, 1u);

    // Off the map it is not counted, so it is not taken off again.
    seaMap().removeConvoy(&convoy(0));
    EXPECT_EQ(entry(1).count, 1u);
    EXPECT_EQ(entry(1).amounts[3], 5u);

    seaMap().addConvoy(&convoy(0), SeaMapCell{20, 20}, 0.0f);
    EXPECT_TRUE(convoy(0).mover().isLinked());
    EXPECT_EQ(entry(1).count, 2u);
    EXPECT_EQ(entry(1).amounts[3], 35u);
    EXPECT_EQ(seaMap().incoming().convoyCount, 2u);

    // Cargo that grew after it was counted: what was counted goes, the other convoy's stays.
    convoy(1).cargo()->setGoods(3, 500, 10.0f);
    // The load counted for convoy 1 was 5, so 35 less 5 leaves 30; subtracting the present 500
    // would take away more than the entry holds.
    seaMap().removeConvoy(&convoy(1));
    EXPECT_EQ(entry(1).amounts[3], 30u);
    EXPECT_EQ(entry(1).amounts[7], 0u);
    EXPECT_EQ(entry(1).count, 1u);

    // Uncounted convoys leave the table as it is.
    for (const std::size_t c : {2u, 3u, 4u}) {
        // These three are unlinked like the others, but their removal must not lower counts that
        // they did not raise.
        seaMap().removeConvoy(&convoy(c));
        EXPECT_FALSE(convoy(c).mover().isLinked());
    }
    EXPECT_EQ(seaMap().incoming().convoyCount, 1u);
    EXPECT_EQ(entry(1).count, 1u);
}

TEST_F(ServerSeaMapTest, TreksOnTheirWayAreCountedUntilTheyLeaveTheMap)
{
    initialize();
    seaMap().removeObject(m_trek.get());
    EXPECT_EQ(entry(2).count, 0u);
    EXPECT_EQ(entry(2).amounts[9], 0u);
    EXPECT_EQ(seaMap().incoming().trekCount, 0u);
    seaMap().removeObject(m_trek.get());
    EXPECT_EQ(seaMap().incoming().trekCount, 0u) << "never below 0";

    seaMap().addObject(m_trek.get(), SeaMapCell{30, 30}, 0.0f);
    EXPECT_EQ(entry(2).count, 1u);
    EXPECT_EQ(entry(2).amounts[9], 12u);
    EXPECT_EQ(seaMap().incoming().trekCount, 1u);
    EXPECT_EQ(seaMap().index()->objects().size(), 1u);

    // Without a target town it counts for nothing either way.
    seaMap().removeObject(m_trek.get());
    // The target is changed while the trek is off the map, so its load has already been taken off
    // town 2's entry when the target goes.
    m_trek->setRecordX(nullptr);
    seaMap().addObject(m_trek.get(), SeaMapCell{30, 30}, 0.0f);
    EXPECT_EQ(seaMap().incoming().trekCount, 0u);
    EXPECT_EQ(entry(2).count, 0u);
}

TEST_F(ServerSeaMapTest, ANewTownsEntryStartsEmptyAndGrowsTheTable)
{
    initialize();
    // The entry is emptied although convoys bound for the town are still on the map.
    seaMap().resetIncomingEntry(1);
    EXPECT_EQ(entry(1).count, 0u);
    EXPECT_EQ(entry(1).amounts[3], 0u);
    EXPECT_EQ(seaMap().incoming().entries.size(), kTownDefinitions);

    // Index 9 lies beyond the four entries, so the table has to grow to ten, the entries from 0 to
    // 9.
    seaMap().resetIncomingEntry(9);
    EXPECT_EQ(seaMap().incoming().entries.size(), 10u);
    EXPECT_EQ(entry(9).count, 0u);
    EXPECT_EQ(entry(2).count, 1u) << "the other entries stay";
}

TEST_F(ServerSeaMapTest, WearPerStepFollowsTheShipTypesHitPoints)
{
    struct Case {
        std::uint32_t maxHp;
        std::uint16_t storm;
        std::uint16_t calm;
    };
    // The storm wear is 0.512 of the hit points, rounded down, and the calm wear a quarter of
    // that: 400 gives 204.8, so 204, and 204 / 4 is 51. For 4000000000 the storm wear is capped at
    // 65535, and the calm wear, 16383, is a quarter of the capped value.
    const Case cases[] = {
        {400, 204, 51}, {250, 128, 32}, {1800, 921, 230}, {1, 0, 0}, {0, 0, 0},
        // A maximum far beyond the data's holds the largest wear the table keeps.
        {4000000000u, 65535, 16383},
    };
    m_rules->shipTypes.resize(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        m_rules->shipTypes[i].maxHp = cases[i].maxHp;
    }
    initialize();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto type = static_cast<std::uint8_t>(i);
        EXPECT_EQ(seaMap().stormWearPerStep(type), cases[i].storm) << "MaxHp " << cases[i].maxHp;
        EXPECT_EQ(seaMap().wearPerStep(type), cases[i].calm) << "MaxHp " << cases[i].maxHp;
    }
    // The number just past the last type gives 1, not the 0 that a known type with too few hit
    // points gets. The 255 below is the largest number a byte can hold.
    EXPECT_EQ(seaMap().stormWearPerStep(static_cast<std::uint8_t>(std::size(cases))), 1u) << "a type the rules lack";
    EXPECT_EQ(seaMap().wearPerStep(255), 1u);
}

TEST_F(ServerSeaMapTest, ClearingTheMapForgetsTheWorldAndTheCounts)
{
    initialize();
    ASSERT_NE(seaMap().index(), nullptr);
    // The fixture's destructor clears the map once more after this test, so clear() must also work
    // on a map that is already empty.
    seaMap().clear();
    EXPECT_EQ(seaMap().index(), nullptr);
    EXPECT_FALSE(convoy(0).mover().isLinked());
    EXPECT_EQ(seaMap().incoming().convoyCount, 0u);
    EXPECT_TRUE(seaMap().incoming().entries.empty());
}

} // namespace
