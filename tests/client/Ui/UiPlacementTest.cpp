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
#include "shared/Roads/Placement.h"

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
        Database::takeApart(town.get());
        town = Core::makeRef<Database::Town>();
        placement.clear();
        placement.input().town = town.get();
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

} // namespace
