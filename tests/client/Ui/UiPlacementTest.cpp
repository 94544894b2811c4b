#include "client/Ui/UiPlacement.h"

#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Geometry.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/DirectionAngle.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/PlotTests.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include "client/Ui/PlacementTown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using Client::UiPlacement;
using Database::Building;
using Database::CollisionBox;
using Database::Vector2;
namespace BuildingType = Database::BuildingType;

// Production types of the fixture's goods table: a farm good joins rows, a workshop does not.
constexpr std::uint8_t kFarm = 3;
constexpr std::uint8_t kWorkshop = 5;
constexpr float kStreetY = -300.0f; // the fixture's street runs along this line, from x 200 to 400

void expectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A town laid by hand inside the town-map square (x 0..768, y -768..0): roads, a street area,
// lots and buildings on plots whose front (edge 0) faces -y at heading 0.
class UiPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rules->tradeSystem.goodsFlags[kFarm] = Shared::TradeSystemData::kGoodFarm;
        office->owner = player;
        Client::UiPlacementInput& in = placement.input();
        in.town = town.get();
        in.player = player.get();
        in.rules = rules.get();
    }
    void TearDown() override
    {
        placement.clear();
        Database::takeApart(town.get());
    }

    // An empty town in place of the present one, for the next case of a table; the player and
    // the office stay.
    void newTown()
    {
        placement.clear();
        const Core::ReferencedObject* const kept[] = {player.get(), office.get()};
        Database::takeApart(town.get(), kept);
        town = Core::makeRef<Database::Town>();
        placement.input().town = town.get();
    }

    std::uint16_t road(std::uint32_t type, std::initializer_list<Vector2> points)
    {
        return town->map.roads().addSegment(type, std::vector<Vector2>(points));
    }

    // A street area over the rectangle, so that street buildings and fountains may stand there.
    void streetArea(Vector2 low, Vector2 high) { town->map.addStreetPolygon(rectangle(low, high)); }
    // A blocked area over the rectangle.
    void blocked(Vector2 low, Vector2 high) { town->map.pieceListC().push_back(rectangle(low, high)); }

    static std::shared_ptr<Database::ConvexPolygon> rectangle(Vector2 low, Vector2 high)
    {
        auto polygon = std::make_shared<Database::ConvexPolygon>();
        const std::vector<Vector2> corners = {low, {high.x, low.y}, high, {low.x, high.y}};
        polygon->setFromPoints(corners, true);
        return polygon;
    }

    Building& building(std::uint8_t type, Vector2 at, float heading = 0.0f, bool own = true)
    {
        auto record = Core::makeRef<Building>();
        record->initialize(town.get(), own ? office.get() : nullptr, nullptr, {at.x, at.y, heading}, type, 0);
        town->addBuilding(record.get());
        return *record;
    }

    static void link(Building& a, std::size_t slotA, Building& b, std::size_t slotB)
    {
        a.setLink(&b, slotA);
        b.setLink(&a, slotB);
    }

    void place(std::uint32_t type, Vector2 cursor, float rotation = 0.0f)
    {
        Client::UiPlacementInput& in = placement.input();
        in.type = type;
        in.towerType = type >= BuildingType::kFirstTower && type <= BuildingType::kLastTower ? type : 50;
        in.productionGood = type < BuildingType::kProductionCount &&
                                    (rules->tradeSystem.goodsFlags[type] & Shared::TradeSystemData::kGoodFarm) != 0
                                ? type
                                : Client::UiPlacementInput::kNoGood;
        in.rotation = rotation;
        in.cursor = cursor;
        placement.updatePlacement();
    }

    Vector2 centre() const { return placement.footprint().getCentre(); }

    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Office> office = Core::makeRef<Database::Office>();
    UiPlacement placement;
};

TEST_F(UiPlacementTest, WithoutATownNothingChanges)
{
    placement.input().town = nullptr;
    place(kWorkshop, {300.0f, -300.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kImpossible);
    EXPECT_EQ(placement.footprint().getCentre(), Vector2{});
}

TEST_F(UiPlacementTest, TheFreeFootprintIsCentredOnTheCursorAndTurnedByTheRotation)
{
    place(kWorkshop, {300.0f, -500.0f}, 0.7f);
    expectNear(centre(), {300.0f, -500.0f});
    EXPECT_FLOAT_EQ(placement.heading(), 0.7f);
    // No road of either class anywhere: the free plot has no road link and cannot be built.
    EXPECT_EQ(placement.result(), UiPlacement::kImpossible);
    EXPECT_FALSE(placement.snapTarget());
}

TEST_F(UiPlacementTest, OffTheTownMapTheResultIsOutside)
{
    place(kWorkshop, {3.0f, -300.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kOutside);
    expectNear(centre(), {3.0f, -300.0f});
}

// A footprint whose centre comes within 14 units of a street that carries buildings stands
// 4.025 in front of it, facing it; otherwise it stays under the cursor.
TEST_F(UiPlacementTest, TheFootprintSnapsToStreetsWithinFourteenUnits)
{
    struct Case {
        const char* name;
        std::uint32_t roadType;
        float distance;
        bool snaps;
    };
    const Case cases[] = {
        {"street at 13.9", 6, 13.9f, true},
        {"street at 14", 6, 14.0f, false},
        {"street below", 6, -13.9f, true},
        {"plot road", 11, 10.0f, true},
        {"market ring", 12, 10.0f, true},
        {"main ring", 15, 10.0f, true},
        {"gate road", 7, 10.0f, false},
        {"outer ring", 18, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newTown();
        road(c.roadType, {{200.0f, kStreetY}, {400.0f, kStreetY}});

        const Vector2 cursor{300.0f, kStreetY + c.distance};
        place(kWorkshop, cursor);
        if (!c.snaps) {
            expectNear(centre(), cursor);
            continue;
        }
        const float side = c.distance > 0.0f ? 1.0f : -1.0f;
        const Vector2 normal{0.0f, side};
        EXPECT_EQ(placement.result(), UiPlacement::kValid);
        EXPECT_FLOAT_EQ(placement.heading(), Shared::directionAngle(normal));
        // The front edge (c0 to c1) runs along the street 4.025 away, its normal facing it.
        const CollisionBox& box = placement.footprint();
        EXPECT_NEAR(box.corner(0).point.y, kStreetY + side * 4.025f, 1e-3f);
        EXPECT_NEAR(box.corner(1).point.y, kStreetY + side * 4.025f, 1e-3f);
        expectNear(box.corner(0).normal, -normal);
        // Centred across from the cursor, 4.025 + 6 from the street.
        expectNear(centre(), {300.0f, kStreetY + side * 10.025f});
        EXPECT_FALSE(placement.roadNeeded());
    }
}

TEST_F(UiPlacementTest, AStreetSnapFacesAnySlantedStreetAlongItsNormal)
{
    road(6, {{200.0f, -400.0f}, {400.0f, -200.0f}});
    const Vector2 foot{300.0f, -300.0f};
    const Vector2 normal{-std::sqrt(0.5f), std::sqrt(0.5f)};
    place(kWorkshop, foot + normal * 9.0f);
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_FLOAT_EQ(placement.heading(), Shared::directionAngle(normal));
    expectNear(placement.footprint().corner(0).normal, -normal);
    expectNear(centre(), foot + normal * 10.025f);
}

// The snap keeps its last box while a new one would differ by less than 0.001 radians and a
// squared corner distance of 0.5, so that the footprint does not jitter with the mouse.
TEST_F(UiPlacementTest, ASnapThatHardlyMovesKeepsTheLastBoxExactly)
{
    road(6, {{200.0f, kStreetY}, {400.0f, kStreetY}});
    place(kWorkshop, {300.0f, kStreetY + 10.0f});
    const CollisionBox first = placement.footprint();

    place(kWorkshop, {300.7f, kStreetY + 11.0f}); // squared distance 0.49
    EXPECT_EQ(placement.footprint().cornerPoints(), first.cornerPoints());
    EXPECT_EQ(placement.result(), UiPlacement::kValid);

    place(kWorkshop, {300.71f, kStreetY + 9.0f}); // 0.5041 from the kept box
    EXPECT_NEAR(placement.footprint().corner(0).point.x, first.corner(0).point.x + 0.71f, 1e-4f);
    const CollisionBox second = placement.footprint();
    // The new box is now the one kept.
    place(kWorkshop, {301.0f, kStreetY + 9.0f});
    EXPECT_EQ(placement.footprint().cornerPoints(), second.cornerPoints());
}

TEST_F(UiPlacementTest, ABlockedStreetSnapSlidesAlongTheStreet)
{
    road(6, {{200.0f, kStreetY}, {400.0f, kStreetY}});
    // A blocked area reaches 2.5 into the snapped box from the right.
    blocked({303.5f, kStreetY + 4.0f}, {320.0f, kStreetY + 20.0f});
    place(kWorkshop, {300.0f, kStreetY + 10.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    // Moved left by whole steps of 0.6 until clear: 5 steps, 3.0 units.
    EXPECT_NEAR(centre().x, 297.0f, 1e-3f);
    EXPECT_NEAR(centre().y, kStreetY + 10.025f, 1e-3f);
}

TEST_F(UiPlacementTest, AStreetSnapBlockedBeyondTenStepsFails)
{
    road(6, {{200.0f, kStreetY}, {400.0f, kStreetY}});
    // A gap of 11 along the street is too narrow for the 12-unit plot.
    blocked({280.0f, kStreetY + 4.0f}, {295.0f, kStreetY + 20.0f});
    blocked({306.0f, kStreetY + 4.0f}, {320.0f, kStreetY + 20.0f});
    place(kWorkshop, {300.0f, kStreetY + 10.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kImpossible);
    expectNear(centre(), {300.0f, kStreetY + 10.0f});
}

// A sentry or fortified tower near the town wall stands on the wall: at the middle of the
// wall piece the cursor projects to, turned away from the wall's normal, as the wall type.
TEST_F(UiPlacementTest, TowersNearTheWallGoOntoItsNearestPiece)
{
    const float wallY = -400.0f;
    const std::uint16_t wall = road(2, {{250.0f, wallY}, {300.0f, wallY}, {350.0f, wallY}, {400.0f, wallY}});
    town->map.roads().slotTableA()[1][0] = wall;
    struct Case {
        const char* name;
        std::uint32_t tower;
        Vector2 cursor;
        std::uint32_t type;
    };
    const Case cases[] = {
        {"sentry at 9.9", BuildingType::kDefenseSentryTower, {310.0f, wallY + 9.9f}, BuildingType::kDefenseSentryTowerWall},
        {"sentry below at 9.9", BuildingType::kDefenseSentryTower, {310.0f, wallY - 9.9f},
         BuildingType::kDefenseSentryTowerWall},
        {"sentry at 10.1", BuildingType::kDefenseSentryTower, {310.0f, wallY + 10.1f}, BuildingType::kDefenseSentryTower},
        {"fortified at 9.9", BuildingType::kDefenseFortifiedTower, {260.0f, wallY + 9.9f},
         BuildingType::kDefenseFortifiedTowerWall},
        // The wall's last piece takes no tower.
        {"beside the last piece", BuildingType::kDefenseSentryTower, {380.0f, wallY + 5.0f},
         BuildingType::kDefenseSentryTower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.tower, c.cursor);
        EXPECT_EQ(placement.input().type, c.type);
        EXPECT_EQ(placement.input().level, 0);
        if (c.type == c.tower) {
            // Placed like any building: on the wall road as a street, 4.025 off it.
            EXPECT_NEAR(centre().x, c.cursor.x, 1e-3f);
            EXPECT_GT(std::fabs(centre().y - wallY), 8.0f);
            continue;
        }
        const float middle = c.cursor.x < 300.0f ? 275.0f : 325.0f;
        EXPECT_EQ(placement.result(), UiPlacement::kValid);
        expectNear(centre(), {middle, wallY});
        EXPECT_FLOAT_EQ(placement.heading(), Shared::oppositeDirectionAngle({0.0f, -1.0f}));
    }
}

TEST_F(UiPlacementTest, ATowerOnTheWallStartsFromTheChosenTowerType)
{
    const std::uint16_t wall = road(2, {{250.0f, -400.0f}, {300.0f, -400.0f}, {350.0f, -400.0f}});
    town->map.roads().slotTableA()[0][0] = wall;
    place(BuildingType::kDefenseSentryTower, {270.0f, -395.0f});
    ASSERT_EQ(placement.input().type, BuildingType::kDefenseSentryTowerWall);
    // The next frame starts again from the tower type, not from the wall type of the last one.
    placement.input().cursor = {270.0f, -380.0f};
    placement.updatePlacement();
    EXPECT_EQ(placement.input().type, BuildingType::kDefenseSentryTower);
}

TEST_F(UiPlacementTest, ATakenWallPieceLeavesTheTowerBesideItWithTheTakenCode)
{
    const std::uint16_t wall = road(2, {{250.0f, -400.0f}, {300.0f, -400.0f}, {350.0f, -400.0f}});
    town->map.roads().slotTableA()[0][0] = wall;
    Building& standing = building(BuildingType::kDefenseSentryTowerWall, {0.0f, 0.0f});
    CollisionBox onWall;
    onWall.setFromPose({275.0f, -400.0f, 0.0f}, BuildingType::kDefenseSentryTowerWall);
    onWall.translate(275.0f - onWall.getCentre().x, -400.0f - onWall.getCentre().y);
    standing.plot = onWall;
    // The chain is ordered by the plots' smallest x: the moved plot is the only one.

    place(BuildingType::kDefenseSentryTower, {275.0f, -390.1f});
    EXPECT_EQ(placement.input().type, BuildingType::kDefenseSentryTower);
    EXPECT_EQ(placement.result(), Shared::DbAccessRoads::PlacementTaken);
}

TEST_F(UiPlacementTest, TheFountainNeverSnapsItsResultIsTheFountainCheck)
{
    road(6, {{200.0f, kStreetY}, {400.0f, kStreetY}});
    const Vector2 cursor{300.0f, kStreetY + 6.0f};
    place(BuildingType::kTownFountainSmall, cursor);
    // Without the street area the street requirement answers first.
    EXPECT_EQ(placement.result(), Shared::DbAccessRoads::PlacementNoStreet);

    streetArea({200.0f, kStreetY - 20.0f}, {400.0f, kStreetY + 20.0f});
    place(BuildingType::kTownFountainSmall, cursor);
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    expectNear(centre(), cursor);
    EXPECT_FALSE(placement.roadNeeded());

    // Another small fountain within 16 units refuses it, and it still stays under the cursor.
    building(BuildingType::kTownFountainSmall, {cursor.x + 10.0f, cursor.y});
    place(BuildingType::kTownFountainSmall, cursor);
    EXPECT_EQ(placement.result(), Shared::DbAccessRoads::PlacementBlocked);
    expectNear(centre(), cursor);
    EXPECT_FALSE(placement.snapTarget());
}

TEST_F(UiPlacementTest, AFootprintOverLotsTakesTheNearestLotExactly)
{
    town->map.addPredefinedPlot({300.0f, -500.0f, 0.0f}, false);
    town->map.addPredefinedPlot({309.0f, -500.0f, 0.0f}, true);
    place(kWorkshop, {311.0f, -494.0f}, 0.4f); // nearer the second lot's centre (315, -494)
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_TRUE(placement.onLot());
    EXPECT_EQ(placement.footprint().cornerPoints(), town->map.lotListB().front().cornerPoints());

    place(kWorkshop, {310.0f, -494.0f}); // nearer the first lot's centre (306, -494)
    EXPECT_EQ(placement.footprint().cornerPoints(), town->map.lotListA().front().cornerPoints());

    place(kWorkshop, {360.0f, -494.0f});
    EXPECT_FALSE(placement.onLot());
}

// A building between two rows joins both; rows whose lengths add up to 4 (3 for row production
// buildings, which count every linked building) would grow too long, and so do rows of 4.
TEST_F(UiPlacementTest, RowsAddingUpTooLongBlockTheGapBetweenThem)
{
    struct Case {
        const char* name;
        bool rowBuilding;
        int left;  // buildings in the row left of the gap
        int right; // and right of it
        bool blocked;
    };
    const Case cases[] = {
        {"ordinary 2 + 1", false, 2, 1, false}, {"ordinary 2 + 2", false, 2, 2, true},
        {"ordinary 4 + 0", false, 4, 0, true},  {"ordinary 3 + 0", false, 3, 0, false},
        {"row 1 + 1", true, 1, 1, false},       {"row 2 + 1", true, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newTown();
        road(6, {{100.0f, kStreetY}, {400.0f, kStreetY}});
        const std::uint8_t type = c.rowBuilding ? kFarm : kWorkshop;
        const float front = kStreetY + 4.025f;
        const float gapLeft = 240.0f;
        const float gapRight = gapLeft + 12.5f;
        // The rows' plots touch; each links its neighbours at the sides that meet.
        std::vector<Building*> left;
        for (int k = c.left; k-- > 0;) {
            left.push_back(&building(type, {gapLeft - 12.0f * static_cast<float>(k + 1), front}));
        }
        for (std::size_t k = 1; k < left.size(); ++k) {
            link(*left[k - 1], 0, *left[k], 1);
        }
        std::vector<Building*> right;
        for (int k = 0; k < c.right; ++k) {
            right.push_back(&building(type, {gapRight + 12.0f * static_cast<float>(k), front}));
        }
        for (std::size_t k = 1; k < right.size(); ++k) {
            link(*right[k - 1], 0, *right[k], 1);
        }

        place(type, {gapLeft + 6.25f, front + 6.0f});
        if (c.blocked) {
            EXPECT_EQ(placement.result(), UiPlacement::kImpossible);
            continue;
        }
        EXPECT_EQ(placement.result(), UiPlacement::kValid);
        const auto& slots = placement.neighbours();
        EXPECT_EQ(slots[1].building, left.back());
        EXPECT_EQ(slots[1].side, 0);
        if (!right.empty()) {
            EXPECT_EQ(slots[0].building, right.front());
            EXPECT_EQ(slots[0].side, 1);
        }
        if (c.rowBuilding) {
            // Attached to the left row's end and pushed up to 4 units from the street's middle,
            // where it needs no road of its own.
            EXPECT_EQ(placement.snapTarget(), left.back());
            EXPECT_EQ(placement.targetSide(), 0);
            EXPECT_EQ(placement.flip(), 1);
            expectNear(placement.position(), {gapLeft + 0.025f, kStreetY + 4.0f});
            EXPECT_FALSE(placement.roadNeeded());
        }
    }
}

// Beside a building whose street lies too far ahead for a plot of its own, the footprint is
// attached to the building's side; turning then swings it about the corner it shares, up to
// 1.5676548 radians either way.
TEST_F(UiPlacementTest, AnAttachedFootprintSwingsAboutItsNeighbourUpToTheLimit)
{
    const std::uint16_t street = road(6, {{100.0f, kStreetY}, {400.0f, kStreetY}});
    Building& target = building(kWorkshop, {250.0f, kStreetY + 14.0f});
    target.road = static_cast<std::int16_t>(street);
    target.sect = 0;

    place(kWorkshop, {268.0f, kStreetY + 20.0f}, 0.6f);
    ASSERT_EQ(placement.snapTarget(), &target);
    EXPECT_EQ(placement.targetSide(), 0);
    EXPECT_EQ(placement.flip(), 1);
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    // Beside it, facing the same way, 0.025 apart; a road is planned from the street.
    expectNear(placement.position(), target.plot.corner(1).point + Vector2{0.025f, 0.0f});
    EXPECT_FLOAT_EQ(placement.heading(), 0.0f);
    EXPECT_TRUE(placement.roadNeeded());
    EXPECT_FALSE(placement.roadLink().points.empty());
    EXPECT_EQ(placement.neighbours()[1].building, &target);
    const Vector2 attachedC0 = placement.position();

    // While attached the turn keys slide instead of turning the free footprint.
    placement.rotate(1.0f);
    placement.rotate(1.0f);
    EXPECT_FLOAT_EQ(placement.slide(), UiPlacement::kSlideLimit);
    EXPECT_FLOAT_EQ(placement.input().rotation, 0.6f);
    placement.updatePlacement();
    ASSERT_EQ(placement.snapTarget(), &target);
    EXPECT_FLOAT_EQ(placement.slide(), UiPlacement::kSlideLimit);
    EXPECT_NEAR(placement.heading(), UiPlacement::kSlideLimit, 1e-6f);
    expectNear(placement.position(), attachedC0); // turned about corner 0
    // Swung towards the street it meets the road: shown, but not buildable, and the box kept as
    // the last good one is the unturned one.
    EXPECT_EQ(placement.result(), UiPlacement::kImpossible);
    EXPECT_FLOAT_EQ(placement.lastGoodFootprint().heading(), 0.0f);

    placement.rotate(-5.0f);
    EXPECT_FLOAT_EQ(placement.slide(), -UiPlacement::kSlideLimit);
    placement.updatePlacement();
    EXPECT_NEAR(placement.heading(), -UiPlacement::kSlideLimit, 1e-6f);
    // Swung away from the street it stands clear, with a road of its own.
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_TRUE(placement.roadNeeded());
    EXPECT_FALSE(placement.roadLink().points.empty());
    EXPECT_EQ(placement.lastGoodFootprint().cornerPoints(), placement.footprint().cornerPoints());
    // Turned about corner 3, the back corner beside the neighbour.
    expectNear(placement.footprint().corner(3).point, attachedC0 + Vector2{0.0f, 12.0f});

    // Away from the building the snap lets go, and the turn keys turn the footprint again.
    place(kWorkshop, {350.0f, kStreetY + 60.0f}, 0.6f);
    EXPECT_FALSE(placement.snapTarget());
    EXPECT_EQ(placement.targetSide(), UiPlacement::kNone);
    placement.rotate(0.25f);
    EXPECT_FLOAT_EQ(placement.input().rotation, 0.85f);
}

TEST_F(UiPlacementTest, TheSlideOfRowBuildingsStaysWithinItsLimit)
{
    placement.input().productionGood = kFarm;
    placement.rotate(0.5f);
    EXPECT_FLOAT_EQ(placement.slide(), 0.5f);
    placement.rotate(0.5f);
    EXPECT_FLOAT_EQ(placement.slide(), UiPlacement::kRowSlideLimit);
    placement.rotate(-3.0f);
    EXPECT_FLOAT_EQ(placement.slide(), -UiPlacement::kRowSlideLimit);
}

TEST_F(UiPlacementTest, SquaresWithoutAStreetJoinABuildingSide)
{
    streetArea({100.0f, -700.0f}, {700.0f, -100.0f});
    Building& target = building(49, {300.0f, -500.0f}, 0.0f, false);
    // Over the house: no lot, no street, the free plot overlaps; the square goes beside it.
    place(BuildingType::kTownSquare, {304.0f, -494.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_EQ(placement.snapTarget(), &target);
    EXPECT_EQ(placement.targetSide(), 0);
    expectNear(placement.position(), {312.025f, -500.0f});
    EXPECT_FLOAT_EQ(placement.heading(), 0.0f);

    // With side 0 taken, side 1.
    Building& other = building(49, {312.025f + 12.0f, -500.0f}, 0.0f, false);
    link(target, 0, other, 1);
    place(BuildingType::kTownSquare, {304.0f, -494.0f});
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_EQ(placement.targetSide(), 1);
    expectNear(placement.position(), {300.0f - 12.025f, -500.0f});
}

// A box placed beside a neighbour can reach past the buildings gathered round the cursor; it is
// still checked against every building of the town.
TEST_F(UiPlacementTest, ASquareBesideItsNeighbourMeetsBuildingsBeyondTheCursorsSurroundings)
{
    streetArea({100.0f, -700.0f}, {700.0f, -100.0f});
    Building& target = building(49, {300.0f, -500.0f}, 0.0f, false);
    // Past side 0 the square would stand at x 312.025 to 324.025; this house reaches 1 into it and
    // lies beyond the 18 units round the cursor's footprint (x 292 to 304).
    const Building& beyond = building(49, {323.025f, -500.0f}, 0.0f, false);
    place(BuildingType::kTownSquare, {298.0f, -494.0f});
    ASSERT_EQ(placement.nearby().size(), 1u);
    EXPECT_EQ(placement.result(), UiPlacement::kValid);
    EXPECT_EQ(placement.snapTarget(), &target);
    EXPECT_EQ(placement.targetSide(), 1);
    EXPECT_FALSE(beyond.plot.intersects(placement.footprint()));
}

// Towns of the bundled data set with buildings along their streets, the cursor swept over the
// built area for each kind of placement: whatever the placement accepts stands clear of every
// building, road and blocked area of the town (wall towers and lots answer to their own checks).
class UiPlacementTownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        TestSupport::readDataSetTownMaps(*rules);
        rules->tradeSystem.goodsFlags[kFarm] = Shared::TradeSystemData::kGoodFarm;
        office->owner = player;
    }
    void TearDown() override
    {
        placement.clear();
        for (auto& town : towns) {
            Database::takeApart(town.get());
        }
        m_singletons.reset();
    }

    Database::Town& layTown(std::size_t index, std::size_t buildings)
    {
        auto town = Core::makeRef<Database::Town>();
        town->index = static_cast<std::uint8_t>(index);
        Shared::DbActionTownCreateTown::setUpTownMap(*town, rules->townMaps);
        EXPECT_EQ(PlacementTown::populate(*town, buildings), buildings);
        // Some of them the player's farms, linked in pairs where two stand side by side.
        std::size_t k = 0;
        for (Database::Building* b = town->map.specialBuilding(); b != nullptr; b = b->chainNext.get(), ++k) {
            if (k % 5 == 0) {
                b->type = kFarm;
                b->office = office;
            }
        }
        towns.push_back(town);
        return *town;
    }

    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Office> office = Core::makeRef<Database::Office>();
    std::vector<Core::RefPtr<Database::Town>> towns;
    UiPlacement placement;

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

TEST_F(UiPlacementTownTest, AcceptedPlacementsStandClearInGeneratedTowns)
{
    struct Kind {
        const char* name;
        std::uint32_t type;
        std::uint32_t good;
    };
    const Kind kinds[] = {
        {"house", 49, Client::UiPlacementInput::kNoGood},
        {"workshop", kWorkshop, Client::UiPlacementInput::kNoGood},
        {"farm", kFarm, kFarm},
        {"square", BuildingType::kTownSquare, Client::UiPlacementInput::kNoGood},
        {"sentry tower", BuildingType::kDefenseSentryTower, Client::UiPlacementInput::kNoGood},
        {"fountain", BuildingType::kTownFountainSmall, Client::UiPlacementInput::kNoGood},
    };
    for (const std::size_t index : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(index);
        Database::Town& town = layTown(index, 120);
        // The built area: the buildings' bounds and a margin.
        float minX = 768.0f, maxX = 0.0f, minY = 0.0f, maxY = -768.0f;
        for (const auto& b : town.buildings) {
            minX = std::min(minX, b->plot.minX());
            maxX = std::max(maxX, b->plot.maxX());
            minY = std::min(minY, b->plot.minY());
            maxY = std::max(maxY, b->plot.maxY());
        }
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.name);
            placement.clear();
            Client::UiPlacementInput& in = placement.input();
            in = {};
            in.town = &town;
            in.player = player.get();
            in.rules = rules.get();
            in.type = kind.type;
            in.towerType = kind.type == BuildingType::kDefenseSentryTower ? kind.type : 50;
            in.productionGood = kind.good;
            std::size_t accepted = 0;
            for (float x = minX - 10.0f; x <= maxX + 10.0f; x += 9.1f) {
                for (float y = minY - 10.0f; y <= maxY + 10.0f; y += 9.1f) {
                    in.cursor = {x, y};
                    in.rotation = 0.05f * x;
                    placement.updatePlacement();
                    if (placement.result() != UiPlacement::kValid) {
                        continue;
                    }
                    ++accepted;
                    const CollisionBox& box = placement.footprint();
                    SCOPED_TRACE(::testing::Message() << "cursor " << x << ", " << y);
                    ASSERT_EQ(Shared::DbAccessRoads::townMapBounds(box), 0);
                    if (placement.onLot() || in.type == BuildingType::kDefenseSentryTowerWall) {
                        continue;
                    }
                    for (const auto& b : town.buildings) {
                        ASSERT_FALSE(b->plot.intersects(box)) << "building at " << b->plot.minX() << ", " << b->plot.minY();
                    }
                    ASSERT_FALSE(town.map.isAreaBlocked(box));
                    ASSERT_FALSE(Shared::DbAccessRoads::roadsHitBox(town.map, box));
                }
            }
            RecordProperty(std::string(kind.name) + "_" + std::to_string(index), static_cast<int>(accepted));
            EXPECT_GT(accepted, 0u);
        }
    }
}

} // namespace
