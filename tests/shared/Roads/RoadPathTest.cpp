// Road paths: their preparation, commit and the renumbering of the buildings that face a split
// road; the planners of roads beside buildings.
#include "shared/Roads/RoadMapFixture.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPathCommit.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/RowRoads.h"

#include <gtest/gtest.h>

namespace {

using namespace Shared::DbAccessRoads;
using RoadTest::RoadMapFixture;
using Shared::RoadPath;

// Road ids index the list of segments, so this top value of the 16-bit range stands for "none";
// endRoad, committedId and the result of commitRoadPath all use it.
constexpr std::uint16_t kNoRoad = 0xFFFF;

// A gate path keeps the number given to setGateRoad in startRoad, here 2, and has no end road. The
// end set beforehand proves that setGateRoad resets it: 4 must become kNoRoad. Once the state is
// Gate, a later setStart leaves startRoad at 2.
TEST(RoadPathRecord, GatePathsIgnoreStartAndEnd)
{
    RoadPath path;
    const std::vector<Database::Vector2> points = {{0, 0}, {5, 0}, {9, 1}};
    path.setEnd(4, 4);
    path.setGateRoad(points, 2);
    EXPECT_EQ(path.state, RoadPath::Gate);
    EXPECT_EQ(path.startRoad, 2);
    EXPECT_EQ(path.endRoad, kNoRoad);
    path.setStart(8, 8);
    path.setEnd(8, 8);
    EXPECT_EQ(path.startRoad, 2);
    EXPECT_EQ(path.state, RoadPath::Gate);
    EXPECT_EQ(path.points, points);
    path.clearPoints();
    // A capacity of 0, not merely a size of 0, means that clearPoints gives the storage back as
    // well.
    EXPECT_EQ(path.points.capacity(), 0u);
}

using RoadPathCommit = RoadMapFixture;

// The dead end stands at (10, 0). A path starting less than 1 unit from it grows that road; from
// exactly 1 unit on it becomes a street of its own. With a gap of 0.9 the start is (9.1, 0) and
// extends; with 1.0 it is (9, 0) and stays Planned.
TEST_F(RoadPathCommit, APathNearADeadEndsLastPointExtendsIt)
{
    struct Case {
        float gap;
        std::int32_t state;
    };
    for (const Case c : {Case{0.9f, RoadPath::Extends}, Case{1.0f, RoadPath::Planned}}) {
        // Clearing makes the ids start afresh, so each pass works on the same two roads and the
        // counts below do not depend on the pass before.
        roads().clear();
        road(MainRing0, {{0, -20}, {0, 20}});
        const std::uint16_t deadEnd = road(Street, {{0, 0}, {10, 0}});
        RoadPath path;
        path.points = {{10 - c.gap, 0}, {10 - c.gap, 10}};
        path.setStart(deadEnd, 0);
        // Has to run before the commit: it sets the state by which commitRoadPath chooses between
        // lengthening the dead end and splitting it.
        snapPathStart(map(), path);
        ASSERT_EQ(path.state, c.state) << c.gap;
        const std::size_t before = roads().segmentCount();
        commitRoadPath(map(), path);
        if (c.state == RoadPath::Extends) {
            // No segment is added here. The two-point street gains one point, and since no new
            // road came into being, committedId has no id to report.
            EXPECT_EQ(roads().segmentCount(), before);
            EXPECT_EQ(roads().segment(deadEnd)->points().size(), 3u);
            EXPECT_EQ(path.committedId, kNoRoad);
        } else {
            ASSERT_EQ(roads().segmentCount(), before + 2); // the dead end's tail and the street
            // New segments are appended, the split's tail first and the street after it. With two
            // roads before, the tail gets id 2 and the street id 3.
            EXPECT_EQ(path.committedId, before + 1);
            EXPECT_EQ(roads().segment(path.committedId)->type(), Street);
        }
    }

    // One point makes no edge and so gives no direction: snapping leaves the state at New,
    // extending adds nothing, and the commit reports kNoRoad instead of laying a road.
    RoadPath single;
    single.points = {{1, 1}};
    single.setStart(0, 0);
    snapPathStart(map(), single);
    EXPECT_EQ(single.state, RoadPath::New);
    extendPathEnd(single, map());
    EXPECT_EQ(single.points.size(), 1u);
    EXPECT_EQ(commitRoadPath(map(), single), kNoRoad);
}

// The committed type is derived from the road the path leaves, not chosen by the caller: a wall
// ring yields a WallRoad, while a plot road and a main ring both yield a Street.
TEST_F(RoadPathCommit, TheStartRoadsClassDecidesTheNewType)
{
    struct Case {
        std::uint32_t startType;
        std::uint32_t committed;
    };
    for (const Case c : {Case{WallRing0, WallRoad}, Case{PlotRoad, Street}, Case{MainRing0, Street}}) {
        roads().clear();
        const std::uint16_t start = road(c.startType, {{0, 0}, {20, 0}});
        RoadPath path;
        // The path leaves the middle of a 20 unit road, 10 from either end, so it is too far from
        // an end to extend it and the start road has to be split.
        path.points = {{10, 0}, {10, 15}};
        path.setStart(start, 0);
        snapPathStart(map(), path);
        const std::uint16_t id = commitRoadPath(map(), path);
        ASSERT_NE(id, kNoRoad);
        EXPECT_EQ(roads().segment(id)->type(), c.committed) << c.startType;
        // The start road was split at the path's first point.
        EXPECT_EQ(roads().segment(start)->points().back(), (Database::Vector2{10, 0}));
    }
}

// The path points straight up and stops at (10, 10). Extending it prolongs that direction to the
// street at y = 20. The gate road has the lower id and lies one unit behind, yet the end must be
// the street.
TEST_F(RoadPathCommit, ExtendingTheEndReachesAConnectableRoadAndTheCommitSplitsIt)
{
    const std::uint16_t start = road(Street, {{0, 0}, {40, 0}});
    road(GateRoad, {{-10, 21}, {50, 21}});  // 1: passed over
    const std::uint16_t end = road(Street, {{-10, 20}, {50, 20}});
    RoadPath path;
    path.points = {{10, 0}, {10, 10}};
    path.setStart(start, 0);
    snapPathStart(map(), path);
    extendPathEnd(path, map());
    ASSERT_EQ(path.endRoad, end);
    EXPECT_EQ(path.endEdge, 0);
    EXPECT_EQ(path.points.back(), (Database::Vector2{10, 20}));
    const std::size_t before = roads().segmentCount();
    // The set endRoad makes a repeated call harmless: the path keeps its two planned points and
    // the one added at (10, 20).
    extendPathEnd(path, map()); // an end road set: nothing changes
    EXPECT_EQ(path.points.size(), 3u);

    const std::uint16_t id = commitRoadPath(map(), path);
    // Three roads become six, as the start road is split at (10, 0) and the end road at (10, 20).
    // Each split leaves a tail beside the kept piece.
    EXPECT_EQ(roads().segmentCount(), before + 3); // two tails and the new street
    // junctionB is the new street's far end. It must list the end road too, otherwise the two
    // would touch on the map without being linked.
    const Database::RoadJunction* far = roads().junction(roads().segment(id)->junctionB());
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->contains(end));
    EXPECT_EQ(roads().segment(end)->points().back(), (Database::Vector2{10, 20}));
}

TEST_F(RoadPathCommit, GatePathsTakeTheirGateSlot)
{
    const std::vector<Database::Vector2> points = {{0, 0}, {0, 30}};
    RoadPath gate;
    gate.setGateRoad(points, 1);
    const std::size_t before = roads().segmentCount();
    commitRoadPath(map(), gate);
    ASSERT_EQ(roads().segmentCount(), before + 1);
    // The new segment's id equals the count before the commit, because segments are appended; the
    // slot at [1][1] must hold that id for gate number 1.
    EXPECT_EQ(roads().slotTableA()[1][1], before);
    EXPECT_EQ(roads().segment(static_cast<std::uint16_t>(before))->type(), GateRoad);

    // Number 4 has no gate slot. The commit then adds no segment either, so no gate road is left
    // that a slot does not know.
    RoadPath beyond;
    beyond.setGateRoad(points, 4);
    commitRoadPath(map(), beyond);
    EXPECT_EQ(roads().segmentCount(), before + 1);
}

// Splitting edge 1 at x = 20 leaves the street with vertices 0, 12, 20 and gives the tail 20, 24,
// 36, 48. A building on edge 3 (36..48) therefore belongs on the tail's edge 2, since the rest of
// edge 1 became the tail's edge 0.
TEST_F(RoadPathCommit, ASplitUnderARowMovesTheBuildingsPastTheSplitEdge)
{
    // A street along y = -5 with a vertex every 12 units; a row of houses in front of it.
    const std::uint16_t street = road(Street, {{0, -5}, {12, -5}, {24, -5}, {36, -5}, {48, -5}});
    Database::Building& first = building(0, 0, street, 0);
    Database::Building& onSplitBefore = building(12, 0, street, 1);
    Database::Building& third = building(36, 0, street, 3);
    Database::Building& gate = building(26, 20, street, 3);
    // Type 41 is left out of the renumbering: this building keeps road and sect although its edge
    // 3 lies past the split, just like the third house's.
    gate.type = 41;
    std::size_t index = 1;
    ASSERT_TRUE(roads().splitSegment(street, index, {20, -5}));
    // The tail is the last segment only right after the split, so its id has to be taken before
    // another road is added.
    const auto tail = static_cast<std::uint16_t>(roads().segmentCount() - 1);
    reassignBuildingsAfterSplit(map(), static_cast<std::uint16_t>(index), street, tail);
    EXPECT_EQ(first.road, street);
    EXPECT_EQ(first.sect, 0);
    EXPECT_EQ(onSplitBefore.road, street); // its front ray meets the kept piece (12..20)
    EXPECT_EQ(onSplitBefore.sect, 1);
    EXPECT_EQ(third.road, tail);
    EXPECT_EQ(third.sect, 2);
    EXPECT_EQ(gate.road, street);
    EXPECT_EQ(gate.sect, 3);

    // A building on the split edge whose front ray misses the kept piece moves.
    Database::Building& past = building(21, 0, tail, 0);
    // Cutting the tail's edge 0 (20..24) at x = 21 keeps just 20..21, too short for the front of a
    // house standing at x = 21. The house goes to the second piece, whose edge 0 is the remainder
    // 21..24.
    std::size_t again = 0;
    ASSERT_TRUE(roads().splitSegment(tail, again, {21, -5}));
    const auto second = static_cast<std::uint16_t>(roads().segmentCount() - 1);
    reassignBuildingsAfterSplit(map(), static_cast<std::uint16_t>(again), tail, second);
    EXPECT_EQ(past.road, second);
    EXPECT_EQ(past.sect, 0);
}

using RowRoadPlans = RoadMapFixture;

// Only the free ends count: those of a and b are 3 apart and get joined, those of a and c are 20
// apart and do not. startEdge holds the index of a's last vertex, 1, although a has a single edge.
TEST_F(RowRoadPlans, DeadEndsCloseTogetherAreJoined)
{
    road(MainRing0, {{-50, 0}, {50, 0}});
    const std::uint16_t a = road(Street, {{0, 0}, {0, 10}});
    const std::uint16_t b = road(Street, {{10, 0}, {3, 10}});
    const std::uint16_t c = road(Street, {{20, 0}, {20, 10}});
    RoadPath path;
    ASSERT_TRUE(joinDeadEnds(map(), a, b, path));
    EXPECT_EQ(path.points, (std::vector<Database::Vector2>{{0, 10}, {3, 10}}));
    EXPECT_EQ(path.startRoad, a);
    EXPECT_EQ(path.startEdge, 1);
    EXPECT_EQ(path.endRoad, b);
    EXPECT_EQ(path.state, RoadPath::Planned);
    EXPECT_FALSE(joinDeadEnds(map(), a, c, path));
    // A refusal empties the path, so points of an earlier success cannot be taken for a plan.
    EXPECT_TRUE(path.points.empty());
    EXPECT_FALSE(joinDeadEnds(map(), a, 0, path)); // a ring is no dead end
    EXPECT_FALSE(joinDeadEnds(map(), a, a, path));
}

// The access road runs parallel to the side of the 12 wide house at a distance of 4.025, hence x =
// 16.025 for each point, from the street at y = -5 to the one at y = 27.
TEST_F(RowRoadPlans, AccessBesideABuildingRunsFromTheFrontRoadToTheRoadBehind)
{
    road(Street, {{-30, -5}, {60, -5}});  // 0: in front
    road(Street, {{-30, 27}, {60, 27}});  // 1: behind
    Database::Building& house = building(0, 0, 0, 0);
    RoadPath path;
    ASSERT_TRUE(planBuildingAccess(house, true, path));
    EXPECT_EQ(path.startRoad, 0);
    EXPECT_EQ(path.endRoad, 1);
    ASSERT_GE(path.points.size(), 3u);
    EXPECT_FLOAT_EQ(path.points.front().y, -5.0f);
    EXPECT_FLOAT_EQ(path.points.back().y, 27.0f);
    for (const auto p : path.points) {
        EXPECT_FLOAT_EQ(p.x, 16.025f);
    }

    // A house standing beside: the side is not free.
    building(14, 0, 0, 0);
    // The neighbour covers x from 14 to 26 and so stands on the line x = 16.025.
    EXPECT_FALSE(planBuildingAccess(house, true, path));
    EXPECT_TRUE(path.points.empty());
}

// The road keeps the same 4.025 behind the 12 deep house, hence y = 16.025. It starts on the road
// at x = 18 and ends level with the house's far side at x = 0.
TEST_F(RowRoadPlans, ARowRoadRunsBehindTheRowFromTheRoadBesideIt)
{
    const std::uint16_t beside = road(Street, {{18, -30}, {18, 50}});
    Database::Building& house = building(0, 0, beside, 0);
    RoadPath path;
    ASSERT_TRUE(planRowRoad(house, true, path));
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_FLOAT_EQ(path.points[0].x, 18.0f);
    EXPECT_FLOAT_EQ(path.points[0].y, 16.025f);
    EXPECT_FLOAT_EQ(path.points[1].x, 0.0f);
    EXPECT_FLOAT_EQ(path.points[1].y, 16.025f);
    EXPECT_EQ(path.startRoad, beside);

    // A wall-class road beside a street-class row refuses; a row with a third link is not planned.
    roads().setSegmentType(beside, WallRing0);
    EXPECT_FALSE(planRowRoad(house, true, path));
    // The type goes back to Street first, so that the third link alone can cause the next refusal.
    roads().setSegmentType(beside, Street);
    house.links[2] = &building(40, 0);
    EXPECT_FALSE(planRowRoad(house, true, path));
    house.links[2] = nullptr;
}

} // namespace
