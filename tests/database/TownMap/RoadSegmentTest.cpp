// The polyline operations of a town map's road segments, and the plane helpers.
#include "database/Geometry/Geometry.h"
#include "database/TownMap/RoadSegment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

using Database::RoadSegment;
using Database::SeaMapCell;
using Database::Vector2;

// Length is worked out from the points at each call, while the bounds are stored and follow a
// change of the points only after updateBounds.
TEST(RoadSegment, LengthAndBounds)
{
    RoadSegment road;
    for (const float bound : road.bounds()) {
        // Compared as bits because the exact pattern matters: a finite float a little below the
        // largest one, the same positive value in all four bounds of a fresh segment.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bound), 0x7F7FFFEEu);
    }
    EXPECT_EQ(road.getLength(), 0.0f);
    road.points() = {{0, 0}, {3, 4}, {3, 10}};
    // The pieces are 5 long (3, 4, 5 triangle) and 6 long, so the sum is exactly 11 and needs no
    // tolerance.
    EXPECT_EQ(road.getLength(), 11.0f);
    road.updateBounds();
    // The order is smallest x, largest x, smallest y, largest y.
    EXPECT_EQ(road.bounds(), (std::array<float, 4>{0, 3, 0, 10}));
    road.points().clear();
    road.updateBounds();
    // With no points the largest x ends up as the negative of the start value. A recomputed empty
    // segment therefore differs from a fresh one, whose largest x is positive.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(road.bounds()[RoadSegment::MaxX]), 0xFF7FFFEEu);
}

TEST(RoadSegment, ClosestPoint)
{
    RoadSegment road;
    road.points() = {{0, 0}};
    // One point makes no piece, so there is no answer, not even the point itself.
    EXPECT_FALSE(road.closestPoint(Vector2{1, 1}).has_value());

    road.points() = {{0, 0}, {10, 0}};
    struct Case {
        const char* what;
        Vector2 p;
        Vector2 point;
        std::uint16_t index;
        bool onLine;
    };
    // Beyond an end the answer is clamped to that end point. The index is that of the piece's
    // first point, except past the last point, where it is the last point's own index: 1 here,
    // although the only piece is piece 0.
    const Case cases[] = {
        {"beyond the first point", {-5, 1}, {0, 0}, 0, false},
        {"beyond the last point", {15, 1}, {10, 0}, 1, false},
        {"beside the piece", {4, 3}, {4, 0}, 0, false},
        {"on the piece", {4, 0}, {4, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto closest = road.closestPoint(c.p);
        ASSERT_TRUE(closest.has_value());
        EXPECT_EQ(closest->point, c.point);
        EXPECT_EQ(closest->index, c.index);
        EXPECT_EQ(closest->onLine, c.onLine);
    }

    // Of several pieces the nearest wins; its first point's index.
    road.points() = {{0, 0}, {10, 0}, {10, 10}};
    // The second piece is 2 away at (10, 6), the first about 6.3 away at its end (10, 0).
    const auto closest = road.closestPoint(Vector2{12, 6});
    ASSERT_TRUE(closest.has_value());
    EXPECT_EQ(closest->point, (Vector2{10, 6}));
    EXPECT_EQ(closest->index, 1);
}

TEST(RoadSegment, RepairDropsPointsThatJumpedOutOfRange)
{
    struct Case {
        const char* what;
        std::vector<Vector2> points;
        std::vector<Vector2> repaired;
    };
    // Steps of 9999 in x and 4999 in y still pass. In the third case the step from -9000 to 2000
    // is 11000, yet the first point gives way and not the second, and (2000, 0) is listed once in
    // the result. The companion at (0.1, 0.1) keeps a line that shrank to one point at two points.
    const std::vector<Case> cases = {
        {"a jump in x leaves one point and a companion", {{0, 0}, {20000, 0}}, {{0, 0}, {0.1f, 0.1f}}},
        {"a jump back in y", {{0, 0}, {10, 0}, {10, -20000}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"a damaged first point takes the next one's x", {{-9000, 0}, {2000, 0}, {3000, 0}}, {{2000, 0}, {3000, 0}}},
        {"nothing to repair", {{0, 0}, {9999, 4999}}, {{0, 0}, {9999, 4999}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadSegment road;
        road.points() = c.points;
        road.repairPoints();
        EXPECT_EQ(road.points(), c.repaired);
    }

    RoadSegment road;
    road.points() = {{0, 0}, {20000, 0}};
    road.repairPoints();
    // Nothing here calls updateBounds, so repairPoints has to refresh the bounds itself, and they
    // take in the companion point.
    EXPECT_EQ(road.bounds(), (std::array<float, 4>{0, 0.1f, 0, 0.1f}));
}

TEST(RoadSegment, SetPointsAndRelease)
{
    RoadSegment road;
    EXPECT_TRUE(road.isFree());
    // A fresh segment has junction 0xFFFF, a released one has 0, so neither number alone tells
    // whether a segment is free; isFree holds in both states.
    EXPECT_EQ(road.junctionA(), 0xFFFF);
    const std::vector<Vector2> points = {{0, 0}, {4, 3}};
    // setPoints sets the type, zeroes the two bytes and updates the bounds along with the points,
    // so no separate updateBounds is needed after it.
    road.setPoints(5, points);
    EXPECT_EQ(road.type(), 5u);
    EXPECT_EQ(road.points(), points);
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(road.bounds(), (std::array<float, 4>{0, 4, 0, 3}));

    road.setJunctionA(3);
    road.setJunctionB(4);
    road.release();
    EXPECT_TRUE(road.isFree());
    EXPECT_TRUE(road.points().empty());
    EXPECT_EQ(road.junctionA(), 0);
    EXPECT_EQ(road.junctionB(), 0);
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{255, 255}));
    for (const float bound : road.bounds()) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bound), 0x7F7FFFEEu);
    }
}

TEST(RoadSegment, CloseRingOnlyClosesARingWhoseEndsLieApart)
{
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<Vector2> points;
        std::size_t closed;
    };
    // The last column is the number of points after the call. The gap has to be greater than a
    // quarter: 0.25 is exact in a float, so the second case sits right on the limit and stays
    // open, while 0.2501 gains a fourth point.
    const std::vector<Case> cases = {
        {"an open ring", 12, {{0, 0}, {10, 0}, {10, 10}}, 4},
        {"ends a quarter apart", 12, {{0, 0}, {10, 0}, {0.25f, 0}}, 3},
        {"ends just over a quarter apart", 12, {{0, 0}, {10, 0}, {0.2501f, 0}}, 4},
        {"a single point", 12, {{0, 0}}, 1},
        {"not a ring", 6, {{0, 0}, {10, 0}, {10, 10}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadSegment road;
        road.setPoints(c.type, c.points);
        road.closeRing();
        ASSERT_EQ(road.points().size(), c.closed);
        // A closed ring ends with a copy of its first point; otherwise the last point is
        // unchanged.
        EXPECT_EQ(road.points().back(), c.closed > c.points.size() ? c.points.front() : c.points.back());
    }
}

TEST(RoadSegment, SplitKeepsTheHeadAndGivesTheTail)
{
    const std::vector<Vector2> line = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    struct Case {
        const char* what;
        std::size_t index;
        Vector2 at;
        std::vector<Vector2> head; // empty: no split
        std::vector<Vector2> tail;
        std::size_t indexAfter;
    };
    // The cut point ends the head and starts the tail, and is not doubled when it already is a
    // point of the line. A cut at the end of piece 1, (20, 0), moves the index on to 2, since that
    // point starts piece 2. Cuts at or beyond either end of the line are refused and leave the
    // index alone.
    const std::vector<Case> cases = {
        {"at the first point", 0, {0, 0}, {}, {}, 0},
        {"inside a piece", 1, {15, 0}, {{0, 0}, {10, 0}, {15, 0}}, {{15, 0}, {20, 0}, {30, 0}}, 1},
        {"at an interior point", 1, {10, 0}, {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}, {30, 0}}, 1},
        {"at the piece's end point", 1, {20, 0}, {{0, 0}, {10, 0}, {20, 0}}, {{20, 0}, {30, 0}}, 2},
        {"at the last point", 2, {30, 0}, {}, {}, 2},
        {"beyond the last piece", 3, {35, 0}, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadSegment road;
        road.setPoints(5, line);
        road.setJunctionA(1);
        road.setJunctionB(2);
        // split takes the index by reference and may advance it, so it gets a copy of the constant
        // case's value.
        std::size_t index = c.index;
        const std::shared_ptr<RoadSegment> tail = road.split(index, c.at, 7);
        EXPECT_EQ(index, c.indexAfter);
        if (c.head.empty()) {
            EXPECT_FALSE(tail);
            EXPECT_EQ(road.points(), line);
            EXPECT_EQ(road.junctionB(), 2);
            continue;
        }
        ASSERT_TRUE(tail);
        EXPECT_EQ(road.points(), c.head);
        EXPECT_EQ(tail->points(), c.tail);
        EXPECT_EQ(road.junctionA(), 1);
        // The new junction 7 joins the halves: the head keeps its A side, and the old B side moves
        // to the tail.
        EXPECT_EQ(road.junctionB(), 7);
        EXPECT_EQ(tail->junctionA(), 7);
        EXPECT_EQ(tail->junctionB(), 2);
        EXPECT_EQ(tail->type(), 5u);
        // Both halves need new bounds, because the old box still spans the whole line.
        EXPECT_EQ(road.bounds()[RoadSegment::MaxX], c.head.back().x);
        EXPECT_EQ(tail->bounds()[RoadSegment::MinX], c.tail.front().x);
    }
}

// Three groups of three types map to the gate types 2, 3 and 4; for example 15 and 18 both give 2.
// The other types below 25 give kFree, so a caller has to expect that value.
TEST(RoadSegment, GateTypeOfEveryType)
{
    for (std::uint32_t type = 0; type < 25; ++type) {
        RoadSegment road;
        road.setType(type);
        std::uint32_t expected = RoadSegment::kFree;
        if (type == 2 || type == 15 || type == 18) {
            expected = 2;
        } else if (type == 3 || type == 16 || type == 19) {
            expected = 3;
        } else if (type == 4 || type == 17 || type == 20) {
            expected = 4;
        }
        EXPECT_EQ(road.gateType(), expected) << "type " << type;
    }
}

TEST(Geometry, VectorAndCellHelpers)
{
    EXPECT_EQ(Database::squaredDistance(Vector2{1, 2}, Vector2{4, 6}), 25.0f);
    EXPECT_EQ(Database::cellDistanceSquared(SeaMapCell{10, 20}, SeaMapCell{13, 16}), 25u);
    // A difference of 40000 is too large for a signed 16-bit number and its square needs 32 bits,
    // so the arithmetic has to be done in a wider type.
    EXPECT_EQ(Database::cellDistanceSquared(SeaMapCell{0, 0}, SeaMapCell{40000, 0}), 1600000000u);
    EXPECT_EQ(Database::cellDistance(SeaMapCell{0, 0}, SeaMapCell{3, 4}), 5.0f);
    // The factor applies to the first vector only: 1 * 3 + 10 = 13 and 2 * 3 + 20 = 26.
    EXPECT_EQ(Database::scaleAdd(Vector2{1, 2}, Vector2{10, 20}, 3.0f), (Vector2{13, 26}));
    Vector2 target{1, 1};
    // Adds the scaled sum of both vectors to what the target already holds: 1 + 0.5 * (1 + 3) = 3
    // and 1 + 0.5 * (2 + 4) = 4.
    Database::accumulate(Vector2{1, 2}, Vector2{3, 4}, target, 0.5f);
    EXPECT_EQ(target, (Vector2{3, 4}));
    // A plain arc cosine gives NaN above 1; the clamp turns 1.5 into 1 and so into angle 0.
    EXPECT_EQ(Database::clampedArcCosine(1.5f), 0.0f);
    EXPECT_EQ(Database::clampedArcCosine(1.0f), 0.0f);
    EXPECT_EQ(Database::clampedArcCosine(-1.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(Database::clampedArcCosine(0.0f), 1.5707964f);
}

} // namespace
