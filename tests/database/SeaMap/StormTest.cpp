// Storms, flotsam and trek battles on the sea map: what a storm covers, joining and leaving the
// world's lists, and a trek battle's due step and release.
#include "database/Battles/TrekBattle.h"
#include "database/FleetSamples.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "database/Teardown.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Database::Flotsam;
using Database::SeaMapCell;
using Database::SeaMapNode;
using Database::Storm;
using Database::TrekBattle;
using Database::World;

// A proximity list of the sea map with one anchor node standing at a cell.
struct MapList {
    // linkBefore copies the anchor's position, so a storm linked before the anchor stands at this
    // cell; that is how the tests place one.
    explicit MapList(SeaMapCell cell) { anchor.setPosition(cell.x, cell.y, cell); }
    SeaMapNode anchor;
};

TEST(StormTest, CoversTheCellsWithinItsRadiusWhileOnTheMap)
{
    struct Case {
        const char* name;
        SeaMapCell centre;
        std::uint16_t radius;
        SeaMapCell cell;
        bool covered;
    };
    const Case cases[] = {
        {"its own cell", {10, 10}, 3, {10, 10}, true},
        {"3 along x", {10, 10}, 3, {13, 10}, true},
        {"3 back along y", {10, 10}, 3, {10, 7}, true},
        {"(2, 3) off", {10, 10}, 3, {12, 13}, false},
        {"radius 0 off by one", {10, 10}, 0, {11, 10}, false},
        {"the far corner of the map", {0, 0}, 0xFFFF, {0xFFFF, 0xFFFF}, false}, // squares summed past 32 bits
        {"the far edge of the map", {0, 0}, 0xFFFF, {0xFFFF, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto storm = Core::makeRef<Storm>();
        storm->attach(nullptr, 1.0f, c.radius);
        MapList list(c.centre);
        storm->mover().linkBefore(list.anchor, 2);
        // Covered means squared distance at most squared radius: (3, 0) gives 9 against 9 and
        // counts, (2, 3) gives 13 and does not. For the far corner the sum is 8589672450; cut to
        // 32 bits it would be 4294705154, below the squared radius of 4294836225, and the cell
        // would wrongly count as covered.
        EXPECT_EQ(storm->covers(c.cell), c.covered);
        storm->unlinkFromSeaMap();
        EXPECT_FALSE(storm->covers(c.centre)) << "an unlinked storm covers nothing";
    }
}

TEST(StormTest, AttachJoinsTheWorldOnceAndSetsRadiusAndSpeed)
{
    auto storm = Core::makeRef<Storm>();
    EXPECT_EQ(storm->mover().speed(), 0.01f);
    EXPECT_EQ(storm->mover().owner(), storm.get());
    EXPECT_EQ(storm->mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(storm->radius(), 0);

    // Without a world the radius is still set, and the storm joins no world's list.
    storm->attach(nullptr, 0.5f, 2);
    EXPECT_EQ(storm->world(), nullptr);
    EXPECT_EQ(storm->radius(), 2);

    auto world = Core::makeRef<World>();
    auto other = Core::makeRef<World>();
    storm->attach(world.get(), 0.5f, 3);
    EXPECT_EQ(storm->world(), world.get());
    ASSERT_EQ(world->storms().size(), 1u);
    EXPECT_EQ(world->storms()[0].get(), storm.get());
    EXPECT_EQ(storm->mover().speed(), 0.5f);

    // A storm that has a world keeps it, so the second world gains nothing, but the new radius and
    // speed are taken over.
    storm->attach(other.get(), 0.0f, 5);
    EXPECT_EQ(storm->world(), world.get());
    EXPECT_EQ(world->storms().size(), 1u);
    EXPECT_TRUE(other->storms().empty());
    EXPECT_EQ(storm->radius(), 5);
    EXPECT_EQ(storm->mover().speed(), 0.01f) << "a speed of 0 becomes the least";
    // Storm and world hold references to each other; without this call neither count would reach 0
    // and both would stay in memory.
    storm->unlinkFromSeaMap();
}

TEST(StormTest, UnlinkingLeavesTheMapAndTheWorldOnce)
{
    auto world = Core::makeRef<World>();
    std::vector<Core::RefPtr<Storm>> storms;
    for (int i = 0; i < 3; ++i) {
        storms.push_back(Core::makeRef<Storm>());
        storms.back()->attach(world.get(), 1.0f, 1);
    }
    MapList list({4, 4});
    storms[0]->mover().linkBefore(list.anchor, 1);

    // Takes the storm out of the map list and out of the world, whose list 0, 1, 2 becomes 2, 1.
    // The order is not kept, so an index into storms() does not survive a removal.
    storms[0]->unlinkFromSeaMap();
    EXPECT_FALSE(storms[0]->mover().isLinked());
    EXPECT_EQ(list.anchor.prev(), nullptr);
    EXPECT_EQ(storms[0]->world(), nullptr);
    ASSERT_EQ(world->storms().size(), 2u);
    EXPECT_EQ(world->storms()[0].get(), storms[2].get()) << "the last moves into the freed place";
    EXPECT_EQ(world->storms()[1].get(), storms[1].get());
    EXPECT_EQ(storms[0]->referenceCount(), 1);
    // One reference is this test's own and two belong to the storms still attached; the first
    // storm gave its reference back.
    EXPECT_EQ(world->referenceCount(), 3);

    // A second call finds no world and must not take another storm out of the list.
    storms[0]->unlinkFromSeaMap();
    EXPECT_EQ(world->storms().size(), 2u);

    // A storm that only the world's list holds goes as it leaves the list.
    Storm* held = storms[1].get();
    // From here the world's list holds the last reference, so the plain pointer stays valid up to
    // the call of unlinkFromSeaMap and must not be used after it. That call has to finish its own
    // work before the storm goes.
    storms[1].reset();
    held->mover().linkBefore(list.anchor, 1);
    held->unlinkFromSeaMap();
    ASSERT_EQ(world->storms().size(), 1u);
    EXPECT_EQ(list.anchor.prev(), nullptr);
    storms[2]->unlinkFromSeaMap();
}

TEST(StormTest, StormThatGoesLeavesTheMap)
{
    MapList list({4, 4});
    {
        auto storm = Core::makeRef<Storm>();
        storm->mover().linkBefore(list.anchor, 1);
        EXPECT_EQ(list.anchor.prev(), &storm->mover());
    }
    // Nothing called unlinkFromSeaMap: the storm's end itself takes the mover out, or the anchor
    // would keep a pointer to a dead node.
    EXPECT_EQ(list.anchor.prev(), nullptr);
}

TEST(FlotsamTest, InitializeJoinsTheWorldOnceAndUnlinkLeaves)
{
    auto flotsam = Core::makeRef<Flotsam>();
    EXPECT_EQ(flotsam->value(), 5u);
    EXPECT_EQ(flotsam->node().owner(), flotsam.get());
    EXPECT_FALSE(flotsam->node().isLinked());

    auto world = Core::makeRef<World>();
    auto other = Core::makeRef<World>();
    flotsam->initialize(7, 900, world.get());
    EXPECT_EQ(flotsam->value(), 7u);
    EXPECT_EQ(flotsam->timerStep(), 900u);
    EXPECT_TRUE(flotsam->hasTimer());
    // As with storms, the first world stays while value and timer are replaced; kNoTimer turns the
    // timer off again.
    flotsam->initialize(8, Flotsam::kNoTimer, other.get());
    EXPECT_EQ(flotsam->world(), world.get());
    EXPECT_EQ(flotsam->value(), 8u);
    EXPECT_FALSE(flotsam->hasTimer());
    ASSERT_EQ(world->flotsam().size(), 1u);
    EXPECT_TRUE(other->flotsam().empty());

    auto second = Core::makeRef<Flotsam>();
    second->initialize(1, 2, world.get());
    MapList list({9, 9});
    flotsam->node().linkBefore(list.anchor, 3);
    flotsam->unlinkFromSeaMap();
    EXPECT_FALSE(flotsam->node().isLinked());
    EXPECT_EQ(list.anchor.prev(), nullptr);
    EXPECT_EQ(flotsam->world(), nullptr);
    ASSERT_EQ(world->flotsam().size(), 1u);
    EXPECT_EQ(world->flotsam()[0].get(), second.get());
    flotsam->unlinkFromSeaMap();
    EXPECT_EQ(world->flotsam().size(), 1u);
    second->unlinkFromSeaMap();
    // Both pieces have left, so the references they held on the world are gone and this test's own
    // remains.
    EXPECT_EQ(world->referenceCount(), 1);
}

TEST(TrekBattleTest, DueHalfADayAfterSetUp)
{
    auto battle = Core::makeRef<TrekBattle>();
    EXPECT_EQ(battle->mapNode().owner(), battle.get());
    EXPECT_FALSE(battle->mapNode().isLinked());

    auto world = Core::makeRef<World>();
    world->setWorldTime(1000);
    Core::RefPtr<Database::Trek> trek = FleetSamples::trek();
    battle->initialize(world.get(), trek.get(), 0.75f, 2);
    // World time 1000 plus 128 steps.
    EXPECT_EQ(battle->dueStep(), 1128u);
    EXPECT_EQ(battle->world(), world.get());
    EXPECT_EQ(battle->trek(), trek.get());
    EXPECT_EQ(battle->factor(), 0.75f);
    EXPECT_EQ(battle->flag(), 2);
    EXPECT_EQ(world->referenceCount(), 2);

    // Initializing again replaces what the battle held: the world is let go and is back at 1,
    // while the trek, given a second time, stays at 2 and is not counted twice.
    battle->initialize(nullptr, trek.get(), 1.0f, 0);
    EXPECT_EQ(battle->dueStep(), 0u) << "no world, no step";
    EXPECT_EQ(world->referenceCount(), 1);
    EXPECT_EQ(trek->referenceCount(), 2);

    battle->initialize(world.get(), trek.get(), 1.0f, 0);
    MapList list({3, 4});
    SeaMapNode after;
    battle->mapNode().linkBefore(list.anchor, 5);
    // The order is now after, battle, anchor, so release has a neighbour on both sides to join.
    after.linkBefore(battle->mapNode(), 5);
    battle->release();
    EXPECT_FALSE(battle->mapNode().isLinked());
    EXPECT_EQ(battle->mapNode().next(), nullptr);
    EXPECT_EQ(battle->mapNode().prev(), nullptr);
    EXPECT_EQ(after.next(), &list.anchor) << "the neighbours are joined";
    EXPECT_EQ(battle->dueStep(), 0u);
    EXPECT_EQ(battle->world(), nullptr);
    EXPECT_EQ(battle->trek(), nullptr);
    EXPECT_EQ(world->referenceCount(), 1);
    EXPECT_EQ(trek->referenceCount(), 1);
    Database::takeApart(trek.get());
}

} // namespace
