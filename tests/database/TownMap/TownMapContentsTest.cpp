// A town's whole map: gate splines, decorations, plots, the static shapes and their queries, the
// centre, and the building chain with its walks.
#include "database/Teardown.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Database;

// An axis-aligned square piece.
std::shared_ptr<ConvexPolygon> square(float x, float y, float size)
{
    auto polygon = std::make_shared<ConvexPolygon>();
    // The corners go round the outline in order, so neighbouring entries are the ends of an edge.
    polygon->setFromPoints(std::vector<Vector2>{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true);
    return polygon;
}

// The default 12 x 12 box with its corner at (x, y).
CollisionBox boxAt(float x, float y)
{
    CollisionBox box;
    box.setFromPoseDefault(Pose{x, y, 0.0f});
    return box;
}

// An axis-aligned box from x0 to x1 and y0 to y1.
CollisionBox strip(float x0, float x1, float y0, float y1)
{
    CollisionBox box;
    // The ray starts in the middle of the left edge and runs along x, with the height as its
    // width. strip(0, 50, 4, 8) starts at (0, 6), is 50 long and 4 wide.
    box.setFromRay(Vector2{1, 0}, Vector2{x0, (y0 + y1) / 2.0f}, x1 - x0, y1 - y0);
    return box;
}

Core::RefPtr<RoadSpline> gateSpline(std::uint16_t slot, std::uint32_t kind = RoadSpline::kGate)
{
    auto spline = Core::makeRef<RoadSpline>();
    // reset comes first because it clears the slot. The spline gets no points, as these tests look
    // only at its kind and slot.
    spline->reset(2, kind);
    spline->setSlot(slot);
    return spline;
}

// Slots 0 to 3 hold the splines in use and 4 to 7 the pending ones; promoting moves a pending
// spline four slots down.
TEST(TownMapContents, GateSplinesTakeTheirSlotsAndPendingOnesMoveIn)
{
    TownMapContents map;
    const Core::RefPtr<RoadSpline> inUse = gateSpline(2);
    const Core::RefPtr<RoadSpline> pending = gateSpline(6);
    const Core::RefPtr<RoadSpline> pendingAlone = gateSpline(7);
    map.attachGateSpline(inUse.get());
    map.attachGateSpline(pending.get());
    map.attachGateSpline(pendingAlone.get());
    map.attachGateSpline(gateSpline(1, 9).get()); // not a gate spline
    map.attachGateSpline(gateSpline(8).get());    // no such slot
    map.attachGateSpline(nullptr);
    EXPECT_EQ(map.gateSpline(1), nullptr);
    EXPECT_EQ(map.gateSpline(2), inUse.get());
    EXPECT_EQ(map.gateSpline(6), pending.get());
    // Asking for a slot past the last one gives null, just as an empty slot does.
    EXPECT_EQ(map.gateSpline(8), nullptr);

    // Slot 6 moves to 2, where it replaces the spline in use, and 7 moves to 3, which was empty.
    // The number stored in the spline has to change with it, or it would disagree with its place
    // in the map.
    map.promoteGateSplines();
    EXPECT_EQ(map.gateSpline(2), pending.get());
    EXPECT_EQ(pending->slot(), 2);
    EXPECT_EQ(map.gateSpline(3), pendingAlone.get());
    EXPECT_EQ(pendingAlone->slot(), 3);
    for (std::size_t slot = 4; slot < 8; ++slot) {
        EXPECT_EQ(map.gateSpline(slot), nullptr);
    }
    EXPECT_EQ(map.gateSpline(0), nullptr);
    EXPECT_EQ(inUse->referenceCount(), 1); // the replaced spline was released

    // A later spline of a slot replaces the one there.
    const Core::RefPtr<RoadSpline> again = gateSpline(3);
    map.attachGateSpline(again.get());
    EXPECT_EQ(map.gateSpline(3), again.get());
}

TEST(TownMapContents, DecorationsAreListedOnceAndLetGoOfTheirTown)
{
    auto town = Core::makeRef<Town>();
    TownMapContents map;
    auto tree = Core::makeRef<DecoObject>();
    auto well = Core::makeRef<DecoObject>();
    tree->initialize(town.get(), {}, 1);
    well->initialize(town.get(), {}, 2);
    map.addDecoObject(tree.get());
    map.addDecoObject(well.get());
    // The second add of the same decoration changes neither the list nor the reference count,
    // which stays at 2: one for the test and one for the map.
    map.addDecoObject(tree.get());
    map.addDecoObject(nullptr);
    ASSERT_EQ(map.decorations().size(), 2u);
    EXPECT_EQ(tree->referenceCount(), 2);

    map.removeDecoObject(tree.get());
    EXPECT_EQ(map.decorations().size(), 1u);
    EXPECT_EQ(tree->referenceCount(), 1);
    // Removal also cuts the decoration's reference to its town, so a decoration that outlives its
    // place on the map does not keep the town alive.
    EXPECT_EQ(tree->town(), nullptr);

    // Removing the last reference a decoration has is safe.
    auto last = Core::makeRef<DecoObject>();
    last->initialize(town.get(), {}, 3);
    map.addDecoObject(last.get());
    DecoObject* const lastOne = last.get();
    // From here the map holds the only reference, so the removal ends the object's life. The work
    // on the decoration has to be done before that release, and lastOne must not be used
    // afterwards.
    last.reset();
    map.removeDecoObject(lastOne);
    EXPECT_EQ(map.decorations().size(), 1u);

    map.clearContents();
    EXPECT_TRUE(map.decorations().empty());
    EXPECT_EQ(well->town(), nullptr);
    EXPECT_EQ(well->referenceCount(), 1);
    // Back to the test's own reference: none of the three decorations still holds the town.
    EXPECT_EQ(town->referenceCount(), 1);
}

TEST(TownMapContents, PlotsOfTwoKinds)
{
    TownMapContents map;
    // The flag picks the list: false goes to A, true to B. A plot counts as already there only if
    // the whole pose matches, so the same corner with a heading of 0.5 is a second plot.
    map.addPredefinedPlot(Pose{0, 0, 0}, false);
    map.addPredefinedPlot(Pose{0, 0, 0}, false); // stands there already
    map.addPredefinedPlot(Pose{0, 0, 0.5f}, false);
    map.addPredefinedPlot(Pose{40, 0, 0}, true);
    map.addPredefinedPlot(Pose{100, 100, 0}, true);
    ASSERT_EQ(map.lotListA().size(), 2u);
    ASSERT_EQ(map.lotListB().size(), 2u);
    EXPECT_TRUE(map.lotListB()[0].matchesPose(Pose{40, 0, 0}));
    EXPECT_EQ(map.lotListB()[0].maxX(), 52.0f);

    EXPECT_TRUE(map.hitsLots(boxAt(45, 5)));
    EXPECT_FALSE(map.hitsLots(boxAt(60, 60)));
    // The box spans 6 to 18 in x and -6 to 6 in y, and meets both plots at the origin, the
    // straight one and the turned one.
    const std::vector<CollisionBox> hit = map.collectLotsHit(boxAt(6, -6));
    EXPECT_EQ(hit.size(), 2u);
    EXPECT_TRUE(map.collectLotsHit(boxAt(60, 60)).empty());

    // A box over both kinds removes what it meets, and nothing else.
    const CollisionBox wide = strip(0, 50, 4, 8);
    EXPECT_TRUE(map.removePlotsHit(wide));
    EXPECT_TRUE(map.lotListA().empty());
    ASSERT_EQ(map.lotListB().size(), 1u);
    EXPECT_TRUE(map.lotListB()[0].matchesPose(Pose{100, 100, 0}));
    EXPECT_FALSE(map.removePlotsHit(wide));
}

TEST(TownMapContents, ShapeQueriesSearchTheirListsAndStopAtTheFirstHit)
{
    TownMapContents map;
    const auto inner = square(2, 2, 4);
    // The small square lies inside the first one and comes later in the list. The null entry
    // checks that the searches pass over empty places.
    map.pieceListA() = {square(0, 0, 10), inner, nullptr, square(100, 0, 10)};
    map.addStreetPolygon(square(20, 0, 10));
    // A null polygon is not added, so list B keeps one entry.
    map.addStreetPolygon(nullptr);
    map.addWallPolygon(square(40, 0, 10));
    map.pieceListC() = {square(60, 0, 10)};
    EXPECT_EQ(map.pieceListB().size(), 1u);
    EXPECT_EQ(map.pieceListD().size(), 1u);

    EXPECT_EQ(map.findBuildingAt(Vector2{3, 3}), inner.get()); // from the end of the list
    // (8, 8) is outside the inner square, which ends at 6, so the search goes on to the large one.
    EXPECT_EQ(map.findBuildingAt(Vector2{8, 8}), map.pieceListA()[0].get());
    EXPECT_EQ(map.findBuildingAt(Vector2{15, 5}), nullptr);
    EXPECT_EQ(map.findStreetAt(Vector2{25, 5}), map.pieceListB()[0].get());
    EXPECT_EQ(map.findStreetAt(Vector2{5, 5}), nullptr);

    struct Case {
        float x;
        bool buildingArea, street, wall, blocked, area;
    };
    // Each box is 12 wide and meets one kind of shape or none: at 42 it spans 42 to 54 and touches
    // only the wall at 40 to 50. The last column is the combined answer: building pieces, walls
    // and list C block an area, a street does not.
    const Case cases[] = {
        {-4, true, false, false, false, true},  {22, false, true, false, false, false},
        {42, false, false, true, false, true},  {62, false, false, false, true, true},
        {80, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const CollisionBox box = boxAt(c.x, -4);
        EXPECT_EQ(map.hitsBuildingArea(box), c.buildingArea);
        EXPECT_EQ(map.hitsStreet(box), c.street);
        EXPECT_EQ(map.hitsWall(box), c.wall);
        EXPECT_EQ(map.hitsBlocked(box), c.blocked);
        EXPECT_EQ(map.isAreaBlocked(box), c.area);
    }
    // The box at 80 was free in the table above; a plot there is enough to block it.
    map.addPredefinedPlot(Pose{80, 0, 0}, true);
    EXPECT_TRUE(map.isAreaBlocked(boxAt(80, -4)));

    map.clearStreetPolygons();
    EXPECT_TRUE(map.pieceListB().empty());
    EXPECT_FALSE(map.hitsStreet(boxAt(22, -4)));
}

TEST(TownMapContents, CentreIsTheMeanOfTheBuildingPiecesVertices)
{
    TownMapContents map;
    map.updateCentre();
    // The centre of a map that never had a piece is the origin.
    EXPECT_EQ(map.centre(), (Vector2{0, 0}));
    map.pieceListA() = {square(0, 0, 10), nullptr, square(20, 10, 2)};
    map.updateCentre();
    // This is the mean of all eight corners, each with the same weight, so the small square counts
    // as much as the large one: 104 / 8 = 13 and 64 / 8 = 8. The null entry adds nothing to the
    // sum or the count.
    EXPECT_EQ(map.centre(), (Vector2{(20.0f + 84.0f) / 8.0f, (20.0f + 44.0f) / 8.0f}));
    map.pieceListA() = {nullptr};
    map.updateCentre();
    // With no corner to average, the centre keeps its last value; it is not set back to the
    // origin.
    EXPECT_EQ(map.centre(), (Vector2{13.0f, 8.0f}));
}

TEST(TownMapContents, ClearContentsKeepsRoadsAndChain)
{
    TownMapContents map;
    map.roads().addSegment(5, std::vector<Vector2>{{0, 0}, {10, 0}});
    // Slot 5 is a pending slot, so this also checks that clearing reaches the splines not yet in
    // use. The map's reference is the only one left after this line.
    map.attachGateSpline(gateSpline(5).get());
    map.addDecoObject(Core::makeRef<DecoObject>().get());
    map.addStreetPolygon(square(0, 0, 1));
    map.addWallPolygon(square(0, 0, 1));
    map.pieceListA() = {square(0, 0, 1)};
    map.pieceListC() = {square(0, 0, 1)};
    map.addPredefinedPlot(Pose{}, false);
    map.addPredefinedPlot(Pose{}, true);
    auto building = Core::makeRef<Building>();
    map.addBuilding(building.get());
    map.clearContents();
    EXPECT_EQ(map.gateSpline(5), nullptr);
    EXPECT_TRUE(map.decorations().empty());
    const TownMapContents& cleared = map;
    for (const TownMapContents::Polygons* list :
         {&cleared.pieceListA(), &cleared.pieceListB(), &cleared.pieceListC(), &cleared.pieceListD()}) {
        EXPECT_TRUE(list->empty());
    }
    EXPECT_TRUE(map.lotListA().empty());
    EXPECT_TRUE(map.lotListB().empty());
    // The road segment and the head of the building chain survive, so whoever needs an entirely
    // empty map has to deal with these separately.
    EXPECT_EQ(map.roads().segmentCount(), 1u);
    EXPECT_EQ(map.specialBuilding(), building.get());
}

class BuildingChainTest : public ::testing::Test {
protected:
    Building& add(float x)
    {
        auto building = Core::makeRef<Building>();
        // The plot has to be set before addBuilding, because the chain is ordered by the plot's
        // smallest x at the moment of insertion.
        building->plot.setFromPoseDefault(Pose{x, 0.0f, 0.0f});
        m_buildings.push_back(building);
        map.addBuilding(building.get());
        return *building;
    }

    std::vector<Building*> chain() const
    {
        std::vector<Building*> order;
        // The limit of ten ends the walk if faulty links form a loop; the test then fails on the
        // order and does not hang.
        for (Building* b = map.specialBuilding(); b != nullptr && order.size() < 10; b = b->chainNext.get()) {
            order.push_back(b);
        }
        return order;
    }

    void TearDown() override
    {
        // Neighbours in the chain refer to each other, so each building is taken apart while the
        // list still holds it, before the fixture's members are destroyed.
        for (const auto& building : m_buildings) {
            Database::takeApart(building.get());
        }
    }

    TownMapContents map;

private:
    std::vector<Core::RefPtr<Building>> m_buildings;
};

TEST_F(BuildingChainTest, BuildingsChainInOrderOfTheirSmallestX)
{
    Building& b30 = add(30);
    EXPECT_EQ(map.specialBuilding(), &b30);
    // A lone building is the head but has no neighbours, so isChained is false for it. Adding must
    // therefore compare with the head as well, or it could link a building to itself.
    EXPECT_FALSE(b30.isChained());
    Building& b10 = add(10);
    Building& b20 = add(20);
    Building& second10 = add(10); // equal keys: the newer behind
    Building& b50 = add(50);
    // The order of adding was 30, 10, 20, 10, 50, which covers an insertion before the head, in
    // the middle, behind an equal key and at the end.
    EXPECT_EQ(chain(), (std::vector<Building*>{&b10, &second10, &b20, &b30, &b50}));
    EXPECT_EQ(map.specialBuilding(), &b10);
    EXPECT_EQ(b10.chainPrev.get(), nullptr);
    EXPECT_EQ(b20.chainPrev.get(), &second10);
    EXPECT_EQ(b50.chainPrev.get(), &b30);

    // Neither the head nor a chained building is linked in a second time.
    map.addBuilding(&b10);
    map.addBuilding(&b20);
    map.addBuilding(nullptr);
    EXPECT_EQ(chain(), (std::vector<Building*>{&b10, &second10, &b20, &b30, &b50}));
    EXPECT_EQ(b50.chainNext.get(), nullptr);
}

// Because the chain is sorted, a walk can pass over buildings that end left of the box and stop at
// the first one that starts right of it.
TEST_F(BuildingChainTest, NodeWalksSkipLeftAndStopRight)
{
    EXPECT_FALSE(map.hitsNodes(boxAt(0, 0)));
    Building& b0 = add(0);
    Building& b20 = add(20);
    Building& b40 = add(40);
    EXPECT_TRUE(map.hitsNodes(boxAt(25, 5)));
    EXPECT_EQ(map.hitsNodesFrom(boxAt(25, 5), nullptr), &b20);
    EXPECT_EQ(map.hitsNodesFrom(boxAt(5, 5), nullptr), &b0);
    // The box spans 5 to 17 and the walk starts at 20, so it stops at once. It does touch the
    // building at 0, but a walk never looks behind its start.
    EXPECT_EQ(map.hitsNodesFrom(boxAt(5, 5), &b20), nullptr); // from a start beyond the box
    EXPECT_EQ(map.hitsNodesFrom(boxAt(25, 5), &b20), &b20);
    // The start itself is tested too, but it ends at 32, before the box at 35 to 47, so the walk
    // goes on to the building at 40.
    EXPECT_EQ(map.hitsNodesFrom(boxAt(35, 5), &b20), &b40);
    EXPECT_EQ(map.hitsNodesFrom(boxAt(45, 20), nullptr), nullptr); // beside in y
    EXPECT_FALSE(map.hitsNodes(strip(13, 19, 0, 12)));            // between two, touching neither
    // The walk passes the buildings ending at 12 and 32 and meets the last one, which reaches 52.
    EXPECT_EQ(map.hitsNodesFrom(boxAt(50, 5), &b0), &b40);
}

} // namespace
