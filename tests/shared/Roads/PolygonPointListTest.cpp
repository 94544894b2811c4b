// Rings split into convex pieces and turned into blocked areas of a town map.
#include "database/TownMap/TownMapContents.h"
#include "shared/Roads/PolygonPointList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::Vector2;
using Shared::PolygonPointList;

using Ring = std::vector<Vector2>;

// Copies the chain into plain rings, head first. A list without points stays in the result as an
// empty ring, so the tests also see which lists a split has emptied.
std::vector<Ring> chainOf(const PolygonPointList& head)
{
    std::vector<Ring> chain;
    for (const PolygonPointList* list = &head; list != nullptr; list = list->next()) {
        Ring ring;
        for (const auto& p : list->points()) {
            ring.push_back({p.x, p.y});
        }
        chain.push_back(ring);
    }
    return chain;
}

void fill(PolygonPointList& list, const Ring& ring)
{
    for (const Vector2 p : ring) {
        list.appendPoint(p.x, p.y);
    }
}

void splitAll(PolygonPointList& head)
{
    // A split hangs its pieces behind the list it divides, so the walk reaches them too and splits
    // any that are still not convex. It ends at the last list or when splitConvex returns false.
    for (PolygonPointList* list = &head; list->splitConvex() && list->next() != nullptr; list = list->next()) {
    }
}

Ring verticesOf(const Database::ConvexPolygon& area)
{
    return area.vertices();
}

TEST(PolygonPointList, RepeatedPointsAreStoredOnceAndAClosingRepeatIsDropped)
{
    PolygonPointList list;
    fill(list, {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}});
    // Of the six points only the second (4, 0) is dropped on entry. The closing (0, 0) is not next
    // to its twin in the list and stays until splitConvex removes it.
    EXPECT_EQ(list.points().size(), 5u);
    EXPECT_TRUE(list.splitConvex());
    EXPECT_EQ(chainOf(list), (std::vector<Ring>{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}));
    const auto& corner = list.points()[1];
    // Corner 1 is (4, 0): its edge to (4, 3) has a y part of 3, and the normal's x of -1 points
    // into the ring.
    EXPECT_FLOAT_EQ(corner.edgeY, 3.0f);
    EXPECT_FLOAT_EQ(corner.normalX, -1.0f);
    EXPECT_EQ(corner.turnFlag, 1);
}

TEST(PolygonPointList, OneReflexPointIsCutTowardsTheFarthestPointAlongItsBisector)
{
    struct Case {
        const char* name;
        Ring ring;
        std::vector<Ring> chain;
    };
    // Both rings have their reflex corner at (1, 1) and are cut from there to (0, 0). Each piece
    // holds both ends of the cut, and the list that was split is left empty.
    const std::vector<Case> cases = {
        {"counter-clockwise",
         {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
         {{}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{1, 1}, {1, 2}, {0, 2}, {0, 0}}}},
        {"clockwise",
         {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}},
         {{}, {{0, 0}, {0, 2}, {1, 2}, {1, 1}}, {{1, 1}, {2, 1}, {2, 0}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        PolygonPointList head;
        fill(head, c.ring);
        splitAll(head);
        EXPECT_EQ(chainOf(head), c.chain) << c.name;
    }
}

TEST(PolygonPointList, TwoAdjacentReflexPointsGiveThreeConvexAreas)
{
    const Ring ring = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    PolygonPointList head;
    fill(head, ring);
    splitAll(head);
    // The head is cut first, from (1, 1) to (0, 0), which frees the last piece. The six-point rest
    // is still reflex at (2, 1) and is cut towards (3, 0); its two pieces go directly behind it,
    // ahead of the earlier one.
    const std::vector<Ring> pieces = {{{3, 0}, {3, 2}, {2, 2}, {2, 1}},
                                      {{2, 1}, {1, 1}, {0, 0}, {3, 0}},
                                      {{1, 1}, {1, 2}, {0, 2}, {0, 0}}};
    EXPECT_EQ(chainOf(head), (std::vector<Ring>{{}, {}, pieces[0], pieces[1], pieces[2]}));

    Database::TownMapContents map;
    head.addBlockedAreas(map, PolygonPointList::Market);
    // The two emptied lists add no area, so five lists give three.
    ASSERT_EQ(map.pieceListA().size(), 3u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(verticesOf(*map.pieceListA()[i]), pieces[i]);
        // Every area is finished with outward normals: the ring's centre lies inside.
        EXPECT_TRUE(map.pieceListA()[i]->containsPoint(pieces[i][0] * 0.5f + pieces[i][2] * 0.5f));
    }
    head.clearChain();
    EXPECT_EQ(head.next(), nullptr);
    EXPECT_TRUE(head.points().empty());
}

TEST(PolygonPointList, EachKindGoesToItsListAndTinyRingsGiveNothing)
{
    const Ring box = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    Database::TownMapContents map;
    for (std::uint32_t kind : {0u, 1u, 2u, 3u, 9u}) {
        PolygonPointList::blockRing(box, map, kind);
    }
    EXPECT_EQ(map.pieceListA().size(), 1u);
    EXPECT_EQ(map.pieceListC().size(), 1u);
    EXPECT_EQ(map.pieceListB().size(), 2u); // 2 and every other value
    EXPECT_EQ(map.pieceListD().size(), 1u);
    EXPECT_EQ(verticesOf(*map.pieceListD()[0]), box);

    // Without repeats these rings have one or two points. splitConvex still reports success, and
    // no area is added, so list D keeps just the box from above.
    for (const Ring& tiny : {Ring{{1, 1}}, Ring{{1, 1}, {1, 1}}, Ring{{1, 1}, {2, 2}, {1, 1}}}) {
        PolygonPointList list;
        fill(list, tiny);
        EXPECT_TRUE(list.splitConvex());
        list.addBlockedAreas(map, PolygonPointList::Sea);
    }
    EXPECT_EQ(map.pieceListD().size(), 1u);
}

TEST(PolygonPointList, ListsBehindAFailedSplitGetTheirNormalsBeforeTheyBecomeAreas)
{
    PolygonPointList head;
    fill(head, {{0, 0}, {1, 0}, {0, 1}});
    // Points 0 to 2 are the whole triangle, so the head and the new list hold the same ring and
    // two equal areas result.
    head.cutPiece(0, 2); // a list that no split has visited
    Database::TownMapContents map;
    head.addBlockedAreas(map, PolygonPointList::Locks);
    ASSERT_EQ(map.pieceListC().size(), 2u);
    for (const auto& area : map.pieceListC()) {
        // The slanted edge lies on x + y = 1: the first point sums to 0.5 and is inside, the
        // second to 2 and is outside.
        EXPECT_TRUE(area->containsPoint({0.25f, 0.25f}));
        EXPECT_FALSE(area->containsPoint({1.0f, 1.0f}));
    }
}

TEST(PolygonPointList, CutPieceTakesPointsCyclicallyAndIgnoresIndicesOutOfRange)
{
    PolygonPointList list;
    fill(list, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // Four points have the indices 0 to 3, so 4 cuts nothing.
    list.cutPiece(4, 0);
    EXPECT_EQ(list.next(), nullptr);
    list.cutPiece(3, 1);
    list.cutPiece(1, 3);
    // A new list goes directly behind the one it is cut from, so the later cut, 1 to 3, stands
    // before the earlier one, 3 to 1, which wraps past the last point.
    EXPECT_EQ(chainOf(list), (std::vector<Ring>{{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                                {{1, 0}, {2, 0}, {3, 0}},
                                                {{3, 0}, {0, 0}, {1, 0}}}));
}

TEST(SegmentsCross, EndPointsTouchAndParallelSegmentsNeverCross)
{
    struct Case {
        // p and q are starting points; r and s are the vectors from them to the far ends, not the
        // end points.
        Vector2 p, r, q, s;
        bool crosses;
    };
    // Touching counts as crossing, at an end as well as at a start. Parallel segments do not
    // cross, even where they overlap.
    const std::vector<Case> cases = {
        {{0, 0}, {2, 2}, {0, 2}, {2, -2}, true},  // an X
        {{0, 0}, {1, 0}, {1, -1}, {0, 2}, true},  // touching at A's end
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 1}, true}, // B starts on A
        {{0, 0}, {1, 0}, {1.5f, -1}, {0, 2}, false},
        {{0, 0}, {2, 0}, {1, 0}, {2, 0}, false},   // overlapping, parallel
        {{0, 0}, {1, 1}, {0, 1}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shared::segmentsCross(c.p, c.r, c.q, c.s), c.crosses);
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(Shared::segmentsCross(c.q, c.s, c.p, c.r), c.crosses);
    }
}

} // namespace
