// The sea-map proximity index: building it from a world, putting convoys and treks on the map and
// taking them off, the convoys in sight, and routes between towns through the cache or the
// navigation map.
#include "../SharedFixture.h"
#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Storm.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/SeaMapDoubles.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Global because the report sink is a plain function that carries no context; a test clears it
// before recording.
std::vector<std::string> g_reports;

// Keeps only the convoy placement reports, so other messages raised meanwhile do not disturb the
// count. The text is copied by its given length.
void recordReport(std::uint32_t code, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport && code == Shared::SeaMap::kConvoyReportCode) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

using Database::Convoy;
using Database::SeaMapCell;
using Database::SeaMapNode;
using Database::Town;
using Shared::SeaMapIndex;
using TestSupport::SeaMapWorld;

// The cellX of every node from the head of the list, and their indexes.
std::vector<std::pair<std::uint16_t, std::int16_t>> listed(const Shared::SeaMap& seaMap)
{
    std::vector<std::pair<std::uint16_t, std::int16_t>> nodes;
    // The list runs from the highest column to the lowest, so comparing the result checks the
    // order as well as the membership. An index must be attached, since head() is reached through
    // it.
    for (const SeaMapNode* node = seaMap.index()->head(); node != nullptr; node = node->next()) {
        nodes.emplace_back(node->cell().x, node->listId());
    }
    return nodes;
}

// Same setup as a plain sea map, but with a double that also records the names of the calls made
// on it. The index is left to each test, so convoys and towns can be prepared before or after
// attaching.
class SeaMapTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_world = std::make_unique<SeaMapWorld>(SeaMapWorld::openSea(64, 32));
        seaMap = std::make_unique<TestSupport::ServerSeaMapDouble>(m_world->tables(), &m_world->navMap());
    }
    void TearDown() override
    {
        // Unlinks every node while its owner still exists, then releases the sea map before the
        // world whose tables and map it uses.
        seaMap->attachWorld(nullptr);
        seaMap.reset();
        m_world.reset();
        SharedFixture::TearDown();
    }

    std::unique_ptr<SeaMapWorld> m_world;
    SeaMapWorld& world() { return *m_world; }
    std::unique_ptr<TestSupport::ServerSeaMapDouble> seaMap; // built in SetUp with the world's tables and map
};

TEST_F(SeaMapTest, AttachingAWorldIndexesTownsStormsFlotsamAndTheConvoysAndTreksAtSea)
{
    Town& west = world().addTown({5, 5});
    Town& east = world().addTown({40, 5});
    Town& middle = world().addTown({20, 9});
    auto storm = Core::makeRef<Database::Storm>();
    storm->attach(world().world.get(), 1.0f, 5);
    storm->mover().setPosition(30, 3, {30, 3});
    auto flotsam = Core::makeRef<Database::Flotsam>();
    flotsam->initialize(5, 0, world().world.get());
    flotsam->node().setPosition(20, 20, {20, 20});

    auto& trader = world().addTrader();
    Convoy& atSea = world().addConvoy(trader, nullptr, {25, 5});
    Convoy& inTown = world().addConvoy(trader, &west);
    Database::Trek& onTheWay = world().addTrek(trader, nullptr, {12, 6});
    Database::Trek& inTownTrek = world().addTrek(trader, &east);
    auto hideout = Core::makeRef<Database::Hideout>();
    hideout->mapNode.setPosition(50, 7, {50, 7});
    world().world->pirates().hideouts.push_back(hideout);
    auto& pirate = world().addTrader(Database::Trader::kLastPirateKind);
    Convoy& pirateAtSea = world().addConvoy(pirate, nullptr, {25, 9});
    Convoy& pirateDocked = world().addConvoy(pirate, nullptr, {26, 9});
    // Like the other pirate convoy this one is in no town, so the mode alone must keep it out of
    // the index.
    pirateDocked.setMode(3);
    Database::Trek& pirateTrek = world().addTrek(pirate, nullptr, {15, 6});

    // An arbitrary value, so the check below shows that attaching sets the factor to -0.1.
    Database::Mover::setSpeedFactor(0.5f);
    // False means that no index exists afterwards. It is also the normal result of detaching, not
    // only of a failure.
    EXPECT_FALSE(seaMap->attachWorld(nullptr));
    EXPECT_EQ(seaMap->index(), nullptr);
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    EXPECT_EQ(Database::Mover::speedFactor(), -0.1f);

    // A town's list id is -3 minus its slot: slots 0, 1 and 2 give -3, -4 and -5. Convoys use
    // their slot itself, from 0 upwards, so the sign tells the two apart.
    EXPECT_EQ(west.mapNode.listId(), -3);
    EXPECT_EQ(east.mapNode.listId(), -4);
    EXPECT_EQ(middle.mapNode.listId(), -5);
    EXPECT_EQ(atSea.mover().listId(), 0);
    EXPECT_FALSE(inTown.mover().isLinked());
    EXPECT_EQ(onTheWay.mover().listId(), SeaMapIndex::kPlacedTrek);
    EXPECT_FALSE(inTownTrek.mover().isLinked()) << "treks in a town are not indexed";
    // Only the trek at sea is counted here; the storm, the flotsam and the hideout are linked in
    // the list but are not in objects().
    EXPECT_EQ(seaMap->index()->objects().size(), 1u);
    EXPECT_EQ(seaMap->index()->routeCache().size(), 3u);
    EXPECT_EQ(pirateAtSea.mover().listId(), 1) << "the pirates' convoys after the traders'";
    EXPECT_FALSE(pirateDocked.mover().isLinked());
    EXPECT_FALSE(pirateTrek.mover().isLinked()) << "the pirates' treks are not indexed";
    EXPECT_EQ(hideout->mapNode.listId(), SeaMapIndex::kObject);
    // Each pair is column and list id: -2 is kObject, -13 is kPlacedTrek, 0 and 1 are convoys, and
    // -3 to -5 are towns. At column 20 the town comes before the flotsam. The last pair, at column
    // 0, belongs to nothing the test placed, but an attached index lists it.
    const std::vector<std::pair<std::uint16_t, std::int16_t>> expected = {
        {50, -2}, {40, -4}, {30, -2}, {25, 0}, {25, 1}, {20, -5}, {20, -2}, {12, -13}, {5, -3}, {0, -2}};
    EXPECT_EQ(listed(*seaMap), expected);

    // A second attach drops the old index first; detaching unlinks everything.
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    // Still two convoys, not four, and the same list: nothing from the first index is left linked
    // or counted twice.
    EXPECT_EQ(seaMap->index()->convoys().size(), 2u);
    EXPECT_EQ(listed(*seaMap), expected);
    EXPECT_FALSE(seaMap->attachWorld(nullptr));
    EXPECT_FALSE(atSea.mover().isLinked());
    EXPECT_FALSE(west.mapNode.isLinked());
    EXPECT_FALSE(storm->mover().isLinked());
}

// A world of the side's own is indexed at the cells: positions snap to them and storms face 0; a
// client's copy of an indexed world keeps what the copy brings.
TEST_F(SeaMapTest, AnIndexPutsNodesAtTheirCellsUnlessTheWorldIsACopy)
{
    auto& trader = world().addTrader();
    Convoy& atSea = world().addConvoy(trader, nullptr, {25, 5});
    auto storm = Core::makeRef<Database::Storm>();
    storm->attach(world().world.get(), 1.0f, 5);
    // Position and heading are treated apart. AtCells turns x 25.75 into 25 and storm y 3.25 into
    // 3, and it clears the storm's heading but leaves the convoy's 0.5. AsCopied changes none of
    // them.
    const struct {
        Shared::SeaMapPlacement placement;
        float convoyX, convoyHeading, stormY, stormHeading;
    } cases[] = {
        {Shared::SeaMapPlacement::AtCells, 25.0f, 0.5f, 3.0f, 0.0f},
        {Shared::SeaMapPlacement::AsCopied, 25.75f, 0.5f, 3.25f, 1.5f},
    };
    for (const auto& c : cases) {
        // Set again for each case, since attaching at the cells has overwritten the fractions. The
        // cell is passed separately from the exact position and must be the same after either
        // placement.
        atSea.mover().setPosition(25.75f, 5.5f, {25, 5});
        atSea.mover().setHeading(0.5f);
        storm->mover().setPosition(30.5f, 3.25f, {30, 3});
        storm->mover().setHeading(1.5f);
        ASSERT_TRUE(seaMap->attachWorld(world().world.get(), c.placement));
        EXPECT_EQ(atSea.mover().x(), c.convoyX);
        EXPECT_EQ(atSea.mover().heading(), c.convoyHeading);
        EXPECT_EQ(storm->mover().y(), c.stormY);
        EXPECT_EQ(storm->mover().heading(), c.stormHeading);
        EXPECT_EQ(atSea.mover().cell(), (SeaMapCell{25, 5}));
        EXPECT_EQ(listed(*seaMap), (std::vector<std::pair<std::uint16_t, std::int16_t>>{{30, -2}, {25, 0}, {0, -2}}));
    }
}

TEST_F(SeaMapTest, AddingAConvoyTakesItOutOfItsTownAndRemovingSwapsTheLastIntoItsPlace)
{
    Town& town = world().addTown({10, 10});
    auto& trader = world().addTrader();
    Convoy& first = world().addConvoy(trader, &town);
    Convoy& second = world().addConvoy(trader, &town);
    Convoy& third = world().addConvoy(trader, &town);

    // Without an index the call leaves the convoy in its town, which is why the same call can
    // place it further down.
    seaMap->addConvoy(&first, {12, 10}, 1.0f);
    EXPECT_FALSE(first.mover().isLinked()) << "no index yet";
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    // A recognisable time, to show that placing a convoy stamps it as the arrival time.
    world().world->setWorldTime(777);

    seaMap->addConvoy(&first, {12, 10}, 1.0f);
    EXPECT_EQ(first.mover().listId(), 0);
    EXPECT_EQ(first.mover().cell(), (SeaMapCell{12, 10}));
    EXPECT_EQ(first.mover().heading(), 1.0f);
    // Placing a convoy clears its location and takes it out of the town's own list, which drops
    // from three to two.
    EXPECT_EQ(first.location(), nullptr);
    EXPECT_EQ(first.arrivalTime(), 777u);
    EXPECT_EQ(town.dataPart->convoys.size(), 2u);
    // A second placement is ignored as a whole: the convoy keeps its old cell and is not moved to
    // the new one.
    seaMap->addConvoy(&first, {30, 10}, 0.0f);
    EXPECT_EQ(first.mover().cell(), (SeaMapCell{12, 10})) << "already on the map";

    seaMap->addConvoy(&second, {40, 3}, 0.0f);
    // Takes no cell or heading: the convoy starts on its town's cell. Linking it directly before
    // the town's node keeps the column order, as both have the same column.
    seaMap->leavePort(&third);
    EXPECT_EQ(third.mover().listId(), 2);
    EXPECT_EQ(third.mover().next(), &town.mapNode) << "right before its town's node";
    EXPECT_EQ(third.mover().cell(), town.mapNode.cell());
    EXPECT_TRUE(town.dataPart->convoys.empty());
    seaMap->leavePort(&third);
    EXPECT_EQ(seaMap->index()->convoys().size(), 3u) << "on the map already";

    // Slots are kept without gaps. Removing slot 0 of first, second, third moves the last one,
    // third, into it, and its list id must change from 2 to 0 with it; second keeps slot 1. Code
    // that holds a slot number across a removal may therefore find another convoy there.
    seaMap->removeConvoy(&first);
    EXPECT_FALSE(first.mover().isLinked());
    ASSERT_EQ(seaMap->index()->convoys().size(), 2u);
    EXPECT_EQ(seaMap->index()->convoys()[0].get(), &third);
    EXPECT_EQ(third.mover().listId(), 0);
    EXPECT_EQ(second.mover().listId(), 1);
    // Removing a convoy that is no longer on the map changes nothing.
    seaMap->removeConvoy(&first);
    EXPECT_EQ(seaMap->index()->convoys().size(), 2u);
    // Each placed convoy is reported with its whole address.
    g_reports.clear();
    // The old sink is put back before the first ASSERT, because a failing ASSERT leaves the
    // function at once and would otherwise leave the recorder installed for later tests.
    const Core::ReportSink previous = Core::replaceReportSink(recordReport);
    seaMap->addConvoy(&first, {12, 10}, 1.0f);
    Core::replaceReportSink(previous);
    ASSERT_EQ(g_reports.size(), 1u);
    // Formats the pointer with the same %p, so the comparison holds on platforms that print
    // addresses differently.
    char address[32];
    std::snprintf(address, sizeof(address), "convoy %p", static_cast<const void*>(&first));
    EXPECT_NE(g_reports[0].find(address), std::string::npos) << g_reports[0];
    EXPECT_NE(g_reports[0].find("Report from 'Shared::SeaMap::addConvoy'"), std::string::npos);

    // The double records each call, including the ones without effect: the first addConvoy had no
    // index, and the third found the convoy already placed.
    EXPECT_EQ(seaMap->calls, (std::vector<std::string>{"addConvoy", "addConvoy", "addConvoy", "addConvoy", "leavePort",
                                                       "leavePort", "removeConvoy", "removeConvoy", "addConvoy"}));
}

TEST_F(SeaMapTest, ConvoysInSightAreFewerThanTheRangeAway)
{
    auto& trader = world().addTrader();
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    struct Placed {
        SeaMapCell cell;
        bool seen;
    };
    // The range R is 8 cells, measured from (20,10), and the comparison is strict. (28,10) is
    // exactly 8 away and unseen; (26,16) is about 8.49 away, although each axis is only 6; (25,15)
    // is about 7.07 away and seen. Cells on both sides are needed because the list is ordered by
    // column, so neighbours lie before and after the centre.
    const Placed placed[] = {
        {{27, 10}, true},  // R - 1 columns higher
        {{13, 10}, true},  // R - 1 columns lower
        {{28, 10}, false}, // R columns away
        {{12, 10}, false},
        {{26, 16}, false}, // within the columns, but sqrt(36 + 36) > R
        {{25, 15}, true},  // sqrt(25 + 25) < R
        {{20, 17}, true},
    };
    Convoy& centre = world().addConvoy(trader, nullptr, {20, 10});
    seaMap->addConvoy(&centre, {20, 10}, 0.0f);
    // The centre counts as in sight of itself.
    std::vector<Convoy*> expected = {&centre};
    for (const Placed& p : placed) {
        Convoy& convoy = world().addConvoy(trader, nullptr, p.cell);
        seaMap->addConvoy(&convoy, p.cell, 0.0f);
        if (p.seen) {
            expected.push_back(&convoy);
        }
    }
    std::vector<Convoy*> seen;
    seaMap->collectConvoysInSight(seen, centre.mover());
    // Both lists are sorted by address, since the order of the result is not part of the check.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);

    // A list that held entries already gets no repeats; a node off the map sees nothing.
    std::vector<Convoy*> again = {&centre};
    seaMap->collectConvoysInSight(again, centre.mover());
    EXPECT_EQ(again.size(), expected.size());
    // Never linked into the list, so there are no neighbours to walk from.
    SeaMapNode off;
    std::vector<Convoy*> none;
    seaMap->collectConvoysInSight(none, off);
    EXPECT_TRUE(none.empty());
}

TEST_F(SeaMapTest, TreksNodesAndTownsComeAndGo)
{
    Town& town = world().addTown({10, 10});
    auto& trader = world().addTrader();
    Database::Trek& trek = world().addTrek(trader, &town);
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));

    // Works for a trek as addConvoy does for a convoy: it leaves its town, its location is cleared
    // and it is counted in objects(). The id is kObject, not the kPlacedTrek that attaching gives
    // to treks already at sea.
    seaMap->addObject(&trek, {14, 10}, 0.5f);
    EXPECT_EQ(trek.mover().listId(), SeaMapIndex::kObject);
    EXPECT_EQ(trek.location(), nullptr);
    EXPECT_TRUE(town.dataPart->treks.empty());
    EXPECT_EQ(seaMap->index()->objects().size(), 1u);
    seaMap->removeObject(&trek);
    EXPECT_FALSE(trek.mover().isLinked());
    EXPECT_TRUE(seaMap->index()->objects().empty());

    SeaMapNode marker;
    // Column 50 is higher than the town's 10, so the marker becomes the head.
    seaMap->insertNode(marker, {50, 1});
    EXPECT_EQ(marker.listId(), SeaMapIndex::kObject);
    EXPECT_EQ(seaMap->index()->head(), &marker);
    // The marker is a local variable, so it has to leave the list before it goes out of scope;
    // otherwise the list would point to a dead node.
    seaMap->removeNode(marker);
    EXPECT_FALSE(marker.isLinked());

    Town& later = world().addTown({30, 30});
    // A town added after attaching takes the next slot, 1, so its id is -3 - 1 = -4 and the cache
    // grows by a row. Adding it again must not create a third row.
    seaMap->addTown(later);
    EXPECT_EQ(later.mapNode.listId(), -4);
    seaMap->addTown(later);
    EXPECT_EQ(seaMap->index()->routeCache().size(), 2u);

    // The cell has to match exactly, so (31,30) finds nothing. A town with the not-a-trek-town
    // flag is passed over even on its own cell.
    EXPECT_EQ(seaMap->findTownAt({30, 30}), &later);
    later.addFlags(Shared::LandRouteGraph::kNotTrekTownBit);
    EXPECT_EQ(seaMap->findTownAt({30, 30}), nullptr);
    EXPECT_EQ(seaMap->findTownAt({31, 30}), nullptr);
}

TEST_F(SeaMapTest, RoutesBetweenTownsComeFromTheCacheOnlyFromTheTownsCellAndAreEachConvoysOwn)
{
    Town& from = world().addTown({5, 5});
    Town& to = world().addTown({40, 20});
    auto& trader = world().addTrader();
    Convoy& convoy = world().addConvoy(trader, &from);
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    // Leaves the convoy on the cell of its town, the condition for using the cached route.
    seaMap->leavePort(&convoy);

    seaMap->routeConvoyBetweenTowns(&from, &convoy, &to);
    const Shared::RouteMgr::CachedRoute* cached = seaMap->index()->routeCache().entry(0, 1);
    ASSERT_NE(cached, nullptr);
    ASSERT_TRUE(cached->route);
    // The first convoy to ask holds the very record that the cache stores.
    EXPECT_EQ(convoy.mover().route(), cached->route.get());
    EXPECT_EQ(cached->route->points().back(), (SeaMapCell{40, 20}));

    // Drifted off its town's cell: a fresh route through the navigation map, the cache untouched.
    Convoy& drifted = world().addConvoy(trader, nullptr, {7, 9});
    // At (7,9) the cached route would begin in the wrong place, so the new one has to start at the
    // convoy's own cell.
    seaMap->addConvoy(&drifted, {7, 9}, 0.0f);
    seaMap->routeConvoyBetweenTowns(&from, &drifted, &to);
    ASSERT_NE(drifted.mover().route(), nullptr);
    EXPECT_NE(drifted.mover().route(), cached->route.get());
    EXPECT_EQ(drifted.mover().route()->points().front(), (SeaMapCell{7, 9}));
    EXPECT_FALSE(seaMap->index()->routeCache().entry(1, 0)->route);

    // A second convoy from the town sails the cached route, as a record of its own: convoys share
    // no route, so the saved form of a world does not depend on when its routes were cached.
    Convoy& second = world().addConvoy(trader, &from);
    seaMap->leavePort(&second);
    seaMap->routeConvoyBetweenTowns(&from, &second, &to);
    ASSERT_NE(second.mover().route(), nullptr);
    EXPECT_NE(second.mover().route(), cached->route.get());
    // Equal points in a different record: a copy of the cached route, so changing one convoy's
    // route cannot reach another's.
    EXPECT_EQ(second.mover().route()->points(), cached->route->points());

    // Drops the convoy's route and marks it stopped, so no index into the old route stays behind.
    seaMap->routeFinished(&convoy);
    EXPECT_EQ(convoy.mover().route(), nullptr);
    EXPECT_EQ(convoy.mover().routeIndex(), Database::Mover::kStopped);
}

} // namespace
