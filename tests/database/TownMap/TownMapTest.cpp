// The road network of a town map: junctions, segments with their free ids, splits and merges,
// the length totals and the gate slots.
#include "database/TownMap/TownMap.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace {

using Database::RoadJunction;
using Database::RoadSegment;
using Database::TownMap;
using Database::Vector2;
using Points = std::vector<Vector2>;

constexpr std::uint16_t kNone = TownMap::kNone;
using Slots = std::array<std::uint16_t, 4>;

// The totals as the operations left them equal the totals computed afresh.
void expectTotalsAsRecomputed(TownMap& map)
{
    const float wall = map.lengthTotalA();
    const float street = map.lengthTotalB();
    map.recomputeTotals();
    EXPECT_EQ(wall, map.lengthTotalA());
    EXPECT_EQ(street, map.lengthTotalB());
}

TEST(RoadJunction, SlotsFillInOrderAndCompactWhenFreed)
{
    RoadJunction junction;
    EXPECT_FALSE(junction.connectsOnly(3));
    EXPECT_EQ(junction.addSegment(3), 0u);
    EXPECT_TRUE(junction.connectsOnly(3));
    EXPECT_EQ(junction.addSegment(5), 1u);
    EXPECT_EQ(junction.addSegment(3), 2u);
    EXPECT_EQ(junction.addSegment(8), 3u);
    EXPECT_EQ(junction.addSegment(9), RoadJunction::kSlots); // a fifth segment finds no slot
    EXPECT_EQ(junction.segments(), (Slots{3, 5, 3, 8}));
    EXPECT_FALSE(junction.hasFreeSlot());

    junction.replaceSegment(3, 4);
    EXPECT_EQ(junction.segments(), (Slots{4, 5, 3, 8}));
    junction.removeSegment(5);
    EXPECT_EQ(junction.segments(), (Slots{4, 3, 8, kNone}));
    junction.removeSegment(4);
    junction.removeSegment(8);
    EXPECT_EQ(junction.segments(), (Slots{3, kNone, kNone, kNone}));
    EXPECT_TRUE(junction.connectsOnly(3));
    EXPECT_FALSE(junction.connectsOnly(4));
}

TEST(TownMap, ConstructedEmptyWithFreeSlots)
{
    TownMap map;
    EXPECT_EQ(map.segmentCount(), 0u);
    EXPECT_EQ(map.junctionCount(), 0u);
    for (const auto& row : map.slotTableA()) {
        EXPECT_EQ(row, (std::array<std::uint16_t, 3>{kNone, kNone, kNone}));
    }
    for (std::uint32_t type = 0; type < 25; ++type) {
        EXPECT_EQ(map.getGateSlot(type), kNone);
    }
}

TEST(TownMap, RingOfASquareIsClosedAndCountedByFour)
{
    TownMap map;
    map.createRing(Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(map.segmentCount(), 1u);
    const RoadSegment* ring = map.segment(0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->points().size(), 5u);
    EXPECT_EQ(ring->points().back(), (Vector2{0, 0}));
    EXPECT_EQ(ring->type(), RoadSegment::kRing);
    EXPECT_EQ(ring->junctionA(), 0);
    EXPECT_EQ(ring->junctionB(), 0);
    ASSERT_EQ(map.junctionCount(), 1u);
    EXPECT_EQ(map.junction(0)->segments(), (Slots{0, 0, kNone, kNone}));
    EXPECT_EQ(map.lengthTotalA(), 4.0f * 40.0f);
    EXPECT_EQ(map.lengthTotalB(), 0.0f);
    expectTotalsAsRecomputed(map);

    // A ring starts and ends at junction 0: removing it frees that junction once.
    map.removeSegment(0);
    EXPECT_EQ(map.freeJunctions(), (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(map.junction(0)->segments(), (Slots{0, kNone, kNone, kNone}));
    EXPECT_EQ(map.lengthTotalA(), 0.0f);

    // A new ring starts the network anew, the freed ids with it.
    map.createRing(Points{});
    EXPECT_EQ(map.segmentCount(), 0u);
    EXPECT_EQ(map.junctionCount(), 0u);
    EXPECT_TRUE(map.freeSegments().empty());
    EXPECT_TRUE(map.freeJunctions().empty());
}

TEST(TownMap, SegmentsMeetAtSharedJunctions)
{
    TownMap map;
    EXPECT_EQ(map.addSegment(5, Points{{0, 0}}), kNone);
    EXPECT_EQ(map.segmentCount(), 0u);

    EXPECT_EQ(map.addSegment(5, Points{{0, 0}, {10, 0}}), 0);
    EXPECT_EQ(map.addSegment(5, Points{{10, 0}, {10, 10}}), 1);
    EXPECT_EQ(map.addSegment(6, Points{{10, 10}, {0, 0}}), 2);
    ASSERT_EQ(map.junctionCount(), 3u);
    EXPECT_EQ(map.junction(0)->segments(), (Slots{0, 2, kNone, kNone}));
    EXPECT_EQ(map.junction(1)->segments(), (Slots{0, 1, kNone, kNone}));
    EXPECT_EQ(map.junction(2)->segments(), (Slots{1, 2, kNone, kNone}));
    EXPECT_EQ(map.segment(2)->junctionA(), 2);
    EXPECT_EQ(map.segment(2)->junctionB(), 0);
    EXPECT_EQ(map.findJunctionAt(Vector2{10, 0}), 1);
    EXPECT_EQ(map.findJunctionAt(Vector2{5, 0}), kNone);

    // Five roads at one point: the junction lists four.
    for (int i = 0; i < 3; ++i) {
        map.addSegment(9, Points{{10, 0}, {20, static_cast<float>(i)}});
    }
    EXPECT_EQ(map.junction(1)->segments(), (Slots{0, 1, 3, 4}));
    EXPECT_EQ(map.segment(5)->junctionA(), 1);
}

TEST(TownMap, RemovedIdsAreReusedLastFirst)
{
    TownMap map;
    map.addSegment(5, Points{{0, 0}, {10, 0}});
    map.addSegment(5, Points{{20, 0}, {30, 0}});
    map.addSegment(5, Points{{40, 0}, {50, 0}});
    map.removeSegment(0);
    map.removeSegment(2);
    const RoadSegment* freed = map.segment(2);
    ASSERT_NE(freed, nullptr);
    EXPECT_TRUE(freed->isFree());
    EXPECT_TRUE(freed->points().empty());
    EXPECT_EQ(freed->bytes(), (std::array<std::uint8_t, 2>{255, 255}));
    EXPECT_EQ(map.freeSegments(), (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ(map.freeJunctions(), (std::vector<std::uint16_t>{0, 1, 4, 5}));
    // A freed junction holds the marker 0 until it is reused.
    EXPECT_EQ(map.junction(5)->segments(), (Slots{0, kNone, kNone, kNone}));

    EXPECT_EQ(map.addSegment(6, Points{{0, 5}, {0, 9}}), 2);
    EXPECT_EQ(map.segment(2)->type(), 6u);
    EXPECT_EQ(map.segment(2)->junctionA(), 5);
    EXPECT_EQ(map.segment(2)->junctionB(), 4);
    EXPECT_EQ(map.junction(5)->segments(), (Slots{2, kNone, kNone, kNone}));
    // Segment 0 comes back while junction 0 is free and holds its marker 0: the segment joins
    // the junction at its start point all the same.
    EXPECT_EQ(map.addSegment(6, Points{{0, 9}, {9, 9}}), 0);
    EXPECT_EQ(map.segment(0)->junctionA(), 4);
    EXPECT_EQ(map.junction(4)->segments(), (Slots{2, 0, kNone, kNone}));
    EXPECT_EQ(map.addSegment(6, Points{{9, 9}, {9, 0}}), 3);
    EXPECT_EQ(map.segmentCount(), 4u);
    EXPECT_EQ(map.segment(3)->junctionB(), 0);
    EXPECT_EQ(map.junctionCount(), 6u);
    EXPECT_TRUE(map.freeJunctions().empty());
    expectTotalsAsRecomputed(map);
}

// A junction that still joins other roads keeps their ids alone: no marker takes a slot.
TEST(TownMap, RemovingRoadsAtAJunctionLeavesNoPhantomSegment)
{
    TownMap map;
    map.addSegment(5, Points{{0, 0}, {10, 0}});
    for (const Vector2 end : {Vector2{20, 0}, Vector2{10, 10}, Vector2{10, -10}}) {
        map.addSegment(5, Points{{10, 0}, end});
    }
    const std::uint16_t hub = map.findJunctionAt(Vector2{10, 0});
    ASSERT_EQ(map.junction(hub)->segments(), (Slots{0, 1, 2, 3}));
    for (std::uint16_t id = 1; id <= 3; ++id) {
        map.removeSegment(id);
    }
    EXPECT_EQ(map.junction(hub)->segments(), (Slots{0, kNone, kNone, kNone}));
    EXPECT_EQ(map.freeJunctions().size(), 3u); // the three far ends, not the hub

    // The hub takes three roads again.
    for (const Vector2 end : {Vector2{20, 5}, Vector2{5, 10}, Vector2{5, -10}}) {
        map.addSegment(5, Points{{10, 0}, end});
    }
    EXPECT_EQ(map.junction(hub)->segments(), (Slots{0, 3, 2, 1}));
    expectTotalsAsRecomputed(map);
}

TEST(TownMap, SplitJoinsTheTwoPartsAtANewJunction)
{
    TownMap map;
    map.addSegment(5, Points{{0, 0}, {10, 0}, {20, 0}});
    map.addSegment(6, Points{{20, 0}, {20, 10}});
    const float street = map.lengthTotalB();
    std::size_t index = 1;
    ASSERT_TRUE(map.splitSegment(0, index, Vector2{15, 0}));
    ASSERT_EQ(map.segmentCount(), 3u);
    EXPECT_EQ(map.segment(0)->points(), (Points{{0, 0}, {10, 0}, {15, 0}}));
    EXPECT_EQ(map.segment(2)->points(), (Points{{15, 0}, {20, 0}}));
    ASSERT_EQ(map.junctionCount(), 4u);
    EXPECT_EQ(map.junction(3)->segments(), (Slots{0, 2, kNone, kNone}));
    EXPECT_EQ(map.segment(0)->junctionB(), 3);
    EXPECT_EQ(map.segment(2)->junctionA(), 3);
    EXPECT_EQ(map.segment(2)->junctionB(), 1);
    EXPECT_EQ(map.junction(1)->segments(), (Slots{2, 1, kNone, kNone}));
    EXPECT_EQ(map.lengthTotalB(), street);

    index = 0;
    EXPECT_FALSE(map.splitSegment(0, index, Vector2{0, 0}));
    EXPECT_FALSE(map.splitSegment(7, index, Vector2{5, 0}));
    map.removeSegment(1);
    index = 0;
    EXPECT_FALSE(map.splitSegment(1, index, Vector2{20, 5}));
    EXPECT_EQ(map.segmentCount(), 3u);
    EXPECT_EQ(map.junctionCount(), 4u);
}

std::array<float, 2> totals(const TownMap& map) { return {map.lengthTotalA(), map.lengthTotalB()}; }

// Which total each operation moves for a road type: S streets (B), W walls (A), w walls with
// weight 4, - none. Columns: recompute, add, set type (old), set type (new), extend, remove.
struct TotalsRow {
    std::vector<std::uint32_t> types;
    const char* columns;
};

const std::vector<TotalsRow>& totalsTable()
{
    static const std::vector<TotalsRow> table{
        {{2, 3, 4, 5}, "SSSSSS"},
        {{6}, "WWWWWW"},
        {{7}, "-WWWWW"},
        {{8}, "-S----"},
        {{9, 10, 13, 14}, "------"},
        {{11}, "-WWW--"},
        {{12}, "wWWWWW"},
        {{15, 16, 17}, "WSSWWW"},
        {{0, 1, 18, 19, 20}, "------"},
    };
    return table;
}

// What `length` of a segment moves under the column's letter: {wall, street}.
std::array<float, 2> moved(char column, float length)
{
    switch (column) {
    case 'S':
        return {0, 8 * length};
    case 'W':
        return {8 * length, 0};
    case 'w':
        return {4 * length, 0};
    default:
        return {0, 0};
    }
}

std::array<float, 2> plus(std::array<float, 2> a, std::array<float, 2> b) { return {a[0] + b[0], a[1] + b[1]}; }
std::array<float, 2> minus(std::array<float, 2> a, std::array<float, 2> b) { return {a[0] - b[0], a[1] - b[1]}; }

// Each operation moves the totals by its own column of the type table, for a segment of length 7
// laid as three points beside a wall and a street of length 100 (so that no subtraction reaches 0).
TEST(TownMap, EachOperationCountsTheTypeInItsOwnTotal)
{
    const Points three{{0, 0}, {0, 3}, {4, 3}};
    const Points onward{{4, 3}, {4, 10}};
    constexpr std::uint32_t kCountsNowhere = 9;
    for (const TotalsRow& row : totalsTable()) {
        const std::string_view c = row.columns;
        for (const std::uint32_t type : row.types) {
            SCOPED_TRACE(type);
            TownMap map;
            map.addSegment(6, Points{{50, 0}, {50, 100}});
            map.addSegment(2, Points{{60, 0}, {60, 100}});
            const std::array<float, 2> base{800, 800};
            ASSERT_EQ(totals(map), base);

            const std::uint16_t id = map.addSegment(type, three);
            EXPECT_EQ(totals(map), plus(base, moved(c[1], 7))) << "add";

            std::array<float, 2> before = totals(map);
            map.setSegmentType(id, kCountsNowhere);
            EXPECT_EQ(totals(map), minus(before, moved(c[2], 7))) << "set type, old";
            before = totals(map);
            map.setSegmentType(id, type);
            EXPECT_EQ(totals(map), plus(before, moved(c[3], 7))) << "set type, new";

            before = totals(map);
            map.extendSegment(id, onward);
            EXPECT_EQ(totals(map), plus(before, moved(c[4], 7))) << "extend";

            before = totals(map);
            map.removeSegment(id);
            EXPECT_EQ(totals(map), minus(before, moved(c[5], 14))) << "remove";

            map.addSegment(type, three);
            map.recomputeTotals();
            EXPECT_EQ(totals(map), plus(base, moved(c[0], 7))) << "recompute";
        }
    }
}

TEST(TownMap, TotalsAreClampedAtZeroAndFollowATypeThroughItsChanges)
{
    // A street becomes a gate road (out of the streets, into the walls), then a plain road: the
    // gate road leaves the streets, which hold nothing any more, and the road joins them.
    TownMap map;
    const std::uint16_t id = map.addSegment(5, Points{{0, 0}, {0, 3}, {4, 3}});
    EXPECT_EQ(totals(map), (std::array<float, 2>{0, 56}));
    map.setSegmentType(id, 15);
    EXPECT_EQ(totals(map), (std::array<float, 2>{56, 0}));
    map.setSegmentType(id, 2);
    EXPECT_EQ(totals(map), (std::array<float, 2>{56, 56}));
    map.recomputeTotals();
    EXPECT_EQ(totals(map), (std::array<float, 2>{0, 56}));

    // Removing a gate road laid as a street takes from the walls, which hold nothing.
    TownMap gate;
    const std::uint16_t laid = gate.addSegment(15, Points{{0, 0}, {0, 3}, {4, 3}});
    EXPECT_EQ(totals(gate), (std::array<float, 2>{0, 56}));
    gate.removeSegment(laid);
    EXPECT_EQ(totals(gate), (std::array<float, 2>{0, 56}));

    // Cutting a dead end or moving its end point leaves the totals as they are.
    const std::uint16_t street = gate.addSegment(5, Points{{20, 0}, {20, 3}, {24, 3}});
    EXPECT_EQ(totals(gate), (std::array<float, 2>{0, 112}));
    gate.truncateDeadEnd(street, 2);
    gate.moveEndPoint(street, Vector2{20, 50});
    EXPECT_EQ(totals(gate), (std::array<float, 2>{0, 112}));
    EXPECT_EQ(gate.segment(street)->bounds()[RoadSegment::MaxY], 50.0f);
}

// Ids that name no present segment (beyond the array, or freed) change nothing.
TEST(TownMap, OperationsIgnoreIdsOfNoPresentSegment)
{
    TownMap map;
    map.addSegment(5, Points{{0, 0}, {10, 0}, {20, 0}});
    map.addSegment(5, Points{{30, 0}, {40, 0}});
    map.removeSegment(1);
    const std::array<float, 2> before = totals(map);
    for (const std::uint16_t id : {std::uint16_t{1}, std::uint16_t{2}, kNone}) {
        SCOPED_TRACE(id);
        map.setSegmentType(id, 6);
        map.extendSegment(id, Points{{40, 0}, {50, 0}});
        EXPECT_FALSE(map.isDeadEnd(id));
        map.truncateDeadEnd(id, 1);
        map.mergeEnds(0, id);
        map.mergeEnds(id, 0);
        map.removeSegment(id);
        EXPECT_EQ(totals(map), before);
        EXPECT_EQ(map.freeSegments(), (std::vector<std::uint16_t>{1}));
        EXPECT_TRUE(map.segment(1)->isFree());
        EXPECT_TRUE(map.segment(1)->points().empty());
        EXPECT_EQ(map.segment(0)->points().size(), 3u);
    }
}

TEST(TownMap, DeadEndsAreStreetsWhoseEndJoinsNothingElse)
{
    TownMap map;
    const std::uint16_t street = map.addSegment(5, Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    const std::uint16_t road = map.addSegment(2, Points{{0, 0}, {0, 10}});
    EXPECT_TRUE(map.isDeadEnd(street));
    EXPECT_FALSE(map.isDeadEnd(road)); // type 2
    map.truncateDeadEnd(street, 4);  // not more than four points
    EXPECT_EQ(map.segment(street)->points().size(), 4u);
    map.truncateDeadEnd(street, 2);
    EXPECT_EQ(map.segment(street)->points(), (Points{{0, 0}, {10, 0}}));
    EXPECT_EQ(map.segment(street)->bounds()[RoadSegment::MaxX], 10.0f);

    // Extended, its end junction moves along; a road added at its end joins it there.
    map.extendSegment(street, Points{{10, 0}, {20, 0}});
    EXPECT_TRUE(map.isDeadEnd(street));
    const std::uint16_t end = map.segment(street)->junctionB();
    map.addSegment(6, Points{{20, 0}, {20, 10}});
    EXPECT_EQ(map.junction(end)->segments(), (Slots{street, 2, kNone, kNone}));
    EXPECT_FALSE(map.isDeadEnd(street));
    map.truncateDeadEnd(street, 1);
    EXPECT_EQ(map.segment(street)->points().size(), 3u);
}

TEST(TownMap, MergeEndsMovesTheSecondEndIntoTheFirstJunction)
{
    // a runs from (0, 10) down to (20, 0); b from (0, 0) to (10, 0), where another road may start,
    // and is then extended to (20, 0).
    const auto build = [](TownMap& map, bool other) {
        map.addSegment(5, Points{{0, 10}, {20, 0}});
        map.addSegment(5, Points{{0, 0}, {10, 0}});
        if (other) {
            map.addSegment(6, Points{{10, 0}, {10, -10}});
        }
        map.extendSegment(1, Points{{10, 0}, {20, 0}});
    };
    {
        TownMap map;
        build(map, false);
        const std::uint16_t endA = map.segment(0)->junctionB();
        const std::uint16_t oldEnd = map.segment(1)->junctionB();
        map.mergeEnds(0, 1);
        EXPECT_EQ(map.segment(1)->junctionB(), endA);
        EXPECT_EQ(map.junction(endA)->segments(), (Slots{0, 1, kNone, kNone}));
        EXPECT_EQ(map.junction(oldEnd)->segments(), (Slots{0, kNone, kNone, kNone}));
        EXPECT_EQ(map.freeJunctions(), (std::vector<std::uint16_t>{oldEnd}));
    }
    {
        // b's old end still joins the other road: it stays in use, with that road alone.
        TownMap map;
        build(map, true);
        const std::uint16_t oldEnd = map.segment(1)->junctionB();
        ASSERT_EQ(map.junction(oldEnd)->segments(), (Slots{1, 2, kNone, kNone}));
        map.mergeEnds(0, 1);
        EXPECT_EQ(map.junction(oldEnd)->segments(), (Slots{2, kNone, kNone, kNone}));
        EXPECT_TRUE(map.freeJunctions().empty());
        EXPECT_EQ(map.segment(1)->junctionB(), map.segment(0)->junctionB());
    }
    {
        // Ends apart, or at one junction already: nothing.
        TownMap map;
        map.addSegment(5, Points{{0, 10}, {20, 0.011f}});
        map.addSegment(5, Points{{0, 0}, {10, 0}});
        map.extendSegment(1, Points{{10, 0}, {20, 0}});
        const std::uint16_t oldEnd = map.segment(1)->junctionB();
        map.mergeEnds(0, 1);
        EXPECT_EQ(map.segment(1)->junctionB(), oldEnd);
        map.mergeEnds(1, 1);
        EXPECT_EQ(map.segment(1)->junctionB(), oldEnd);
        EXPECT_TRUE(map.freeJunctions().empty());
    }
}

TEST(TownMap, ClearFreesTheNetworkAndKeepsTheSlots)
{
    TownMap map;
    map.addSegment(5, Points{{0, 0}, {10, 0}});
    map.addSegment(5, Points{{10, 0}, {20, 0}});
    map.removeSegment(1);
    map.setGateSlot(3, 0);
    map.clear();
    EXPECT_EQ(map.segmentCount(), 0u);
    EXPECT_EQ(map.junctionCount(), 0u);
    EXPECT_TRUE(map.freeSegments().empty());
    EXPECT_TRUE(map.freeJunctions().empty());
    EXPECT_EQ(map.getGateSlot(3), 0);
    EXPECT_EQ(map.addSegment(5, Points{{0, 0}, {10, 0}}), 0);
    EXPECT_EQ(map.junctionCount(), 2u);
}

TEST(TownMap, GateSlotsOfTheGateTypes)
{
    TownMap map;
    const std::uint32_t gateTypes[] = {2, 3, 4, 15, 16, 17, 18, 19, 20};
    for (const std::uint32_t type : gateTypes) {
        map.setGateSlot(type, static_cast<std::uint16_t>(100 + type));
    }
    for (const std::uint32_t type : gateTypes) {
        EXPECT_EQ(map.getGateSlot(type), 100 + type) << type;
    }
    map.setGateSlot(5, 7);
    map.setGateSlot(21, 7);
    EXPECT_EQ(map.getGateSlot(5), kNone);
    EXPECT_EQ(map.getGateSlot(1), kNone);
    for (const std::uint32_t type : gateTypes) {
        EXPECT_EQ(map.getGateSlot(type), 100 + type) << type;
    }
}

TEST(TownMap, IdsOutsideTheArraysAreFound)
{
    TownMap map;
    EXPECT_TRUE(map.idsInRange());
    map.addSegment(5, Points{{0, 0}, {10, 0}});
    map.removeSegment(0);
    map.setGateSlot(2, 0);
    EXPECT_TRUE(map.idsInRange());
    map.setGateSlot(3, 1);
    EXPECT_FALSE(map.idsInRange());
    map.setGateSlot(3, kNone);
    map.slotTableA()[0][0] = 40; // kept, never used as an id here
    EXPECT_TRUE(map.idsInRange());
}

} // namespace
