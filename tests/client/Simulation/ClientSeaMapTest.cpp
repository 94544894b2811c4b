// The client's sea map over a small world of its own: the removed queues the sea-map view drains,
// the fog of war of the observed player, the steps it owes the world's clock and what a host's
// records may not make it index.
#include "../ReactionFixture.h"

#include "client/Simulation/ClientSeaMap.h"
#include "database/SeaMap/Route.h"
#include "database/Traders/Office.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Client::ClientSeaMap;
using Database::SeaMapCell;

// Holds a sea world and a map bound straight to it: the same records are changed by a test and
// read by the map, with no client copy between them. Convoys, treks and storms are added before
// bind().
class ClientSeaMapTest : public ClientTest::ReactionFixture {
protected:
    // The far range of vision is set to 12 cells. The towns lie 200 cells apart, so a convoy
    // beside one is out of sight of the other.
    ClientSeaMapTest()
    {
        sea.tables().seaMapMovement.rangeOfVision2 = 12;
        sea.addTown({100, 100});
        sea.addTown({300, 100});
        player = &sea.addTrader();
        rival = &sea.addTrader();
    }
    // Lets the map go of the world and the client while both still exist.
    ~ClientSeaMapTest() override { map.clear(); }

    // The map takes the world, with the player observed.
    void bind()
    {
        // The tables are set first, then the world; the player is observed last, and the signals
        // this gives are dropped.
        map.setMaps(&sea.tables(), nullptr);
        map.bind(sea.world.get(), &client);
        observation().setLocalPlayer(player);
        clearOutputs();
    }
    // Valid between bind() and clear() only, as the map's model is null after clearing.
    Shared::SeaMap& model() { return *map.model(); }

    // A route from the convoy's cell far east along its row; the convoy covers one cell a step.
    void sail(Database::Mover& mover, std::uint16_t toX)
    {
        // The route has to begin at the cell where the mover stands; its second point keeps the
        // row, so progress can be read from x alone.
        auto route = Core::makeRef<Database::Route>();
        route->points() = {mover.cell(), SeaMapCell{toX, mover.cell().y}};
        mover.setSpeed(10.0f);
        mover.setRoute(route.get(), false);
    }

    TestSupport::SeaMapWorld sea{TestSupport::SeaMapWorld::openSea(8, 8)};
    ClientSeaMap map;
    Database::Trader* player = nullptr;
    Database::Trader* rival = nullptr;
};

// The queue tells the view which objects to drop. A convoy that was never seen has no place in it,
// a second removal must not add it twice, and a return before the view has looked takes it out
// again.
TEST_F(ClientSeaMapTest, ASeenConvoyTakenOffTheMapIsQueuedOnceAndLeavesTheQueueWhenItComesBack)
{
    Database::Convoy& own = sea.addConvoy(*player, nullptr, {50, 50});
    Database::Convoy& unseen = sea.addConvoy(*rival, nullptr, {400, 400});
    bind();
    // Marks the player's own convoy as seen; the rival's, hundreds of cells away, stays hidden.
    // The queue depends on this mark at the moment of removal.
    map.enterView();
    ASSERT_TRUE(ClientSeaMap::isVisible(own.mover()));
    ASSERT_FALSE(ClientSeaMap::isVisible(unseen.mover()));

    model().removeConvoy(&own);
    model().removeConvoy(&own); // off the map already
    model().removeConvoy(&unseen);
    ASSERT_EQ(map.removedConvoys().size(), 1u) << "only the seen one, once";
    EXPECT_EQ(map.removedConvoys().front().get(), &own);

    // Back before the view looked: its object stays.
    model().addConvoy(&own, {51, 50}, 0.0f);
    // A stale entry would make the view drop the object of a convoy that is on the map again.
    EXPECT_TRUE(map.removedConvoys().empty());

    // The convoy is still counted as seen after its return, so this removal queues it once more.
    model().removeConvoy(&own);
    const auto taken = map.takeRemovedConvoys();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front().get(), &own);
    EXPECT_TRUE(map.removedConvoys().empty()) << "taking empties the queue";
}

TEST_F(ClientSeaMapTest, ASeenTrekTakenOffTheMapIsQueuedOnceAndClearingLetsTheQueuesGo)
{
    Database::Trek& trek = sea.addTrek(*player, nullptr, {60, 60});
    bind();
    ASSERT_EQ(model().index()->objects().size(), 1u);
    map.enterView();
    model().removeObject(&trek);
    model().removeObject(&trek);
    ASSERT_EQ(map.removedObjects().size(), 1u);
    model().addObject(&trek, {61, 60}, 0.0f);
    EXPECT_TRUE(map.removedObjects().empty());

    // Fills the queue again, so that clear() has something to let go.
    model().removeObject(&trek);
    ASSERT_EQ(map.removedObjects().size(), 1u);
    map.clear();
    EXPECT_TRUE(map.removedObjects().empty());
    EXPECT_EQ(map.model(), nullptr);
    EXPECT_EQ(map.world(), nullptr);
}

TEST_F(ClientSeaMapTest, AForeignConvoyIsSeenWithinTheRangeOfItsOwnVisionClass)
{
    // The class belongs to the convoy that is looked at and picks the range: 0 gives 8 cells, 1
    // gives 12. In squares, (58, 58) is 64 + 64 = 128 and within 144, while (58, 59) is 64 + 81 =
    // 145 and outside.
    struct Case {
        SeaMapCell at;
        std::uint8_t visionClass;
        bool seen;
    };
    // The own convoy stands at (50, 50); the near range is 8 cells, the far one 12.
    const Case cases[] = {
        {{60, 50}, 1, true},  // 10 cells: within 12
        {{60, 50}, 0, false}, // not within 8
        {{58, 50}, 0, true},  // 8 cells: on the edge
        {{58, 58}, 1, true},  // 11.3 cells across
        {{58, 59}, 1, false}, // 12.04 cells
        {{50, 61}, 1, true},  // 11 cells along the column
        {{62, 50}, 1, false}, // 12 columns away: the walk ends before it
        {{40, 50}, 1, true},  // the other way along the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.at.x << ", " << c.at.y << ") class " << int{c.visionClass});
        Database::Convoy& own = sea.addConvoy(*player, nullptr, {50, 50});
        Database::Convoy& other = sea.addConvoy(*rival, nullptr, c.at);
        ClientSeaMap::setVisionClass(other.mover(), c.visionClass);
        bind();
        map.step(); // the player's own convoys are seen, every other one hidden
        EXPECT_TRUE(map.ownConvoysPresent());
        EXPECT_TRUE(ClientSeaMap::isVisible(own.mover()));
        EXPECT_FALSE(ClientSeaMap::isVisible(other.mover()));
        // step() has just hidden the foreign convoy, so whatever is visible after this call was
        // found by the refresh itself.
        map.refreshVisibility();
        EXPECT_EQ(ClientSeaMap::isVisible(other.mover()), c.seen);
        // The map is cleared before the convoys are dropped, and both traders start the next case
        // with none, or an earlier convoy could be the one that sees.
        map.clear();
        player->convoys.clear();
        rival->convoys.clear();
    }
}

TEST_F(ClientSeaMapTest, TheTownsWhereThePlayerHoldsSomethingSeeAroundThemAndAHostsTownNumberOutOfRangeNone)
{
    Database::Town& home = *sea.towns()[0];
    // A convoy in port does not count as present at sea, yet it gives the player a hold in the
    // town, and the town sees for it.
    sea.addConvoy(*player, &home);
    Database::Convoy& nearHome = sea.addConvoy(*rival, nullptr, {105, 100});
    Database::Convoy& nearOther = sea.addConvoy(*rival, nullptr, {305, 100});
    // A town the world's list does not hold, as a host's record may name one.
    auto stray = Core::makeRef<Database::Town>();
    // The world has two towns, so 200 is far outside its list. The refresh must pass over this
    // trek's town and not use the number as an index.
    stray->index = 200;
    Database::Trek& trek = sea.addTrek(*player, nullptr, {600, 600});
    trek.setLocation(stray.get());
    bind();
    map.step();
    EXPECT_FALSE(map.ownConvoysPresent()) << "the player's convoy lies in port";
    map.refreshVisibility();
    EXPECT_TRUE(ClientSeaMap::isVisible(nearHome.mover()));
    EXPECT_FALSE(ClientSeaMap::isVisible(nearOther.mover()));

    // An office sees around its town too.
    auto office = Core::makeRef<Database::Office>();
    // The second town becomes a viewpoint through the office alone; the player has no convoy
    // there.
    office->town = sea.towns()[1];
    player->offices.push_back(office);
    map.refreshVisibility();
    EXPECT_TRUE(ClientSeaMap::isVisible(nearOther.mover()));
    // Undoes the links between player, office and town before the local office goes.
    player->offices.clear();
    office->town.reset();
}

TEST_F(ClientSeaMapTest, ShowAllKeepsEverythingSeenAndSeenFlotsamIsToldOnceAndHiddenOtherwise)
{
    sea.addConvoy(*player, nullptr, {50, 50});
    Database::Convoy& far = sea.addConvoy(*rival, nullptr, {500, 500});
    std::vector<Core::RefPtr<Database::Flotsam>> flotsam;
    // The first piece lies two cells from the player's convoy, the other two hundreds of cells
    // away.
    for (const std::uint16_t x : {52, 700, 710}) {
        auto piece = Core::makeRef<Database::Flotsam>();
        piece->initialize(5, 0, sea.world.get());
        piece->node().setPosition(x, 50, {x, 50});
        flotsam.push_back(piece);
    }
    bind();
    // All three start as seen, so the step has something to hide and the near piece must be found
    // anew by the refresh.
    for (const auto& piece : flotsam) {
        ClientSeaMap::setVisible(piece->node(), true);
    }
    map.step();
    map.refreshVisibility();
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u) << "one message for all seen flotsam";
    EXPECT_EQ(messages[0].id, Client::MessageFlotsamUpdate::kId);
    EXPECT_EQ(messages[0].kind, 2u);
    EXPECT_EQ(messages[0].record, flotsam[0]->id());
    EXPECT_TRUE(ClientSeaMap::isVisible(flotsam[0]->node())) << "spotted anew by the own convoy";
    EXPECT_FALSE(ClientSeaMap::isVisible(flotsam[1]->node()));
    EXPECT_FALSE(ClientSeaMap::isVisible(flotsam[2]->node()));

    // With this on, the step no longer hides and even the far convoy, out of range of everything,
    // becomes visible.
    map.setShowAll(true);
    ClientSeaMap::setVisible(flotsam[1]->node(), true);
    map.step();
    map.refreshVisibility();
    EXPECT_TRUE(ClientSeaMap::isVisible(far.mover()));
    EXPECT_TRUE(ClientSeaMap::isVisible(flotsam[0]->node()));
    EXPECT_TRUE(ClientSeaMap::isVisible(flotsam[1]->node()));
    // The pieces are held by a local list that goes before the map does, so they are taken off the
    // sea map first.
    for (const auto& piece : flotsam) {
        piece->unlinkFromSeaMap();
    }
}

TEST_F(ClientSeaMapTest, CatchingUpAfterAJumpOfFiveStepsStepsFiveTimes)
{
    Database::Convoy& own = sea.addConvoy(*player, nullptr, {50, 50});
    auto storm = Core::makeRef<Database::Storm>();
    storm->mover().setPosition(20, 20, {20, 20});
    sea.world->storms().push_back(storm);
    // Set before bind(), because the map's step counter starts from the world's clock at that
    // moment.
    sea.world->setWorldTime(1000);
    bind();
    EXPECT_EQ(map.stepCounter(), 1000u) << "the copy arrives where the clock stands";
    sail(own.mover(), 90);
    sail(storm->mover(), 90);

    map.catchUp();
    EXPECT_EQ(own.mover().cell().x, 50) << "nothing owed";
    // The clock is now 5 ahead of the counter, and at one cell a step the convoy goes from 50 to
    // 55 and the storm from 20 to 25.
    sea.world->setWorldTime(1005);
    map.catchUp();
    EXPECT_EQ(map.stepCounter(), 1005u);
    EXPECT_EQ(own.mover().cell().x, 55);
    EXPECT_EQ(storm->mover().cell().x, 25);

    // A clock taken as it comes owes nothing.
    sea.world->setWorldTime(1010);
    // Moves the counter to the clock without stepping. Otherwise update() would find five steps
    // owed and carry the convoy on to 60.
    map.takeClockAt(1010);
    map.update();
    EXPECT_EQ(own.mover().cell().x, 55);
    // Takes the storm's mover off the map before the world and its storms go.
    storm->mover().unlink();
}

// All three movers stop at the end and lose their route index, but the signal goes out for the
// player's own convoy alone, neither for the rival's nor for the trek.
TEST_F(ClientSeaMapTest, AnOwnConvoyAtItsRoutesEndStopsAndTellsTheGuiAForeignOneOnlyStops)
{
    Database::Convoy& own = sea.addConvoy(*player, nullptr, {50, 50});
    Database::Convoy& foreign = sea.addConvoy(*rival, nullptr, {50, 70});
    Database::Trek& trek = sea.addTrek(*player, nullptr, {50, 90});
    bind();
    sail(own.mover(), 52);
    sail(foreign.mover(), 52);
    sail(trek.mover(), 52);
    // Two steps bring it to the last point, the third finds it there.
    map.step();
    // Reaching the last cell is not yet the end: the convoy stands at 52 and still holds its
    // route, so no signal may have been given.
    map.step();
    EXPECT_TRUE(takeSignals(22).empty());
    EXPECT_EQ(own.mover().cell().x, 52);
    map.step();
    EXPECT_EQ(own.mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(own.mover().route(), nullptr);
    EXPECT_EQ(foreign.mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(trek.mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(trek.mover().route(), nullptr);
    // One signal with the own convoy's id; a second entry would mean that the foreign convoy or
    // the trek was told as well.
    EXPECT_EQ(takeSignals(22), (std::vector<ClientTest::Signal>{{22, -1, static_cast<std::int32_t>(own.id()), 0}}));
}

TEST_F(ClientSeaMapTest, EnteringTheViewSeesThePlayersOwnConvoysAndTreksAndWhatTheySee)
{
    Database::Convoy& own = sea.addConvoy(*player, nullptr, {50, 50});
    Database::Trek& trek = sea.addTrek(*player, nullptr, {150, 50});
    // Three cells from the trek but over a hundred from the player's convoy, so it can be seen
    // through the trek alone.
    Database::Convoy& nearTrek = sea.addConvoy(*rival, nullptr, {153, 50});
    bind();
    // Binding marks nothing as seen; that is left to enterView() or a step.
    EXPECT_FALSE(ClientSeaMap::isVisible(own.mover()));
    map.enterView();
    EXPECT_TRUE(ClientSeaMap::isVisible(own.mover()));
    EXPECT_TRUE(ClientSeaMap::isVisible(trek.mover()));
    EXPECT_TRUE(ClientSeaMap::isVisible(nearTrek.mover()));
    EXPECT_TRUE(map.ownConvoysPresent());
    EXPECT_TRUE(map.ownTreksPresent());

    // Without an observed player nothing is seen anew.
    observation().setLocalPlayer(nullptr);
    // The step hides what was seen before, and entering the view must then add nothing back.
    map.step();
    map.enterView();
    EXPECT_FALSE(ClientSeaMap::isVisible(own.mover()));
    EXPECT_FALSE(map.ownConvoysPresent());
}

} // namespace
