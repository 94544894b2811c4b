// Building sites found without a player: the search by building type on a town map, the creation
// of the building with what its site needs, the town's areas, and the daily house building.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/Geometry/ConvexPolygon.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/BuildingSites.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/RoadPlan.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Database::Building;
using Database::Pose;
using Database::Town;
using Database::Vector2;

// The step at which start() creates the world. The searches and area counts below do not compare
// against it; it only has to be the same for the plan and the simulation.
constexpr std::uint32_t kNow = 100000;
// Type numbers as findBuildingSite expects them. They also select the rule by which a site is
// searched: a fixed place, a lot, the side of a road, a wall or a gate road.
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kTownHall = 23;
constexpr std::uint8_t kShipYard = 25;
constexpr std::uint8_t kTavern = 26;
constexpr std::uint8_t kTrekSquare = 31;
constexpr std::uint8_t kHousing = 49;
// Road kinds, not building types. A house is placed along both of them, while a road of kind 7 is
// passed over for it.
constexpr std::uint32_t kStreet = 6;
constexpr std::uint32_t kPlotRoad = 11;
// A building on the second side of a road is turned by half a circle so that it faces the road,
// and its expected heading is therefore kPi.
constexpr float kPi = 3.14159265f;

// The points run round the rectangle from (x0, y0). The map reaches from -768 to 0 in y, so
// callers pass the more negative y first to keep the order of the corners.
std::shared_ptr<Database::ConvexPolygon> rectangle(float x0, float y0, float x1, float y1)
{
    auto polygon = std::make_shared<Database::ConvexPolygon>();
    const std::vector<Vector2> points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    polygon->setFromPoints(points, true);
    return polygon;
}

// A test shapes the town through predefined(), addRoad(), block() and addBuilding(), asks find()
// for a plan, may hand that plan to one of the create functions, and then calls settle() so that
// the queued creation takes effect. Plans are made from the town's state at that moment, so a
// search after a creation needs settle() in between.
class BuildingSitesTest : public ServerTest::ServerFixture {
protected:
    BuildingSitesTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->tradeSystem.goodsFlags[kGrainFarm] = Shared::TradeSystemData::kGoodFarm;
        // The town counts as full when its occupied area exceeds this share of the lots' area: 181
        // of 1000 is full, 180 is not.
        m_rules->buildings.spaceFactor = 0.18f;
        // Percentage of the housing that may be occupied before houses lack: with room for 100, 65
        // citizens are fine and 66 are too many.
        m_rules->buildings.fillRate = 65;
        // One town's worth of fixed places, left at their defaults until a test fills one with
        // predefined(). start() plans a single town, so that is enough.
        m_rules->townMaps.predefPositions.assign(Shared::TownMapData::kPredefPerTown, {});
        // A house takes some days to build.
        auto* house = const_cast<Shared::CostRecord*>(Server::BuildingTable::entry(*m_rules, kHousing));
        // Above zero so that a house created as a site is still under construction when the tests
        // look at it and count areas.
        house->duration = 5;
    }
    // The queues go before the world because waiting events and actions may refer to its towns and
    // buildings.
    ~BuildingSitesTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // One town with a market, the whole map a street area, and two town merchants' offices in it.
    Town& start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true});
        // The order of the two merchants gives office(0) and office(1) their meaning; the house
        // building test depends on the second being tried first.
        m_plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .office(0, 0)
            .office(1, 0);
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // What the creation of the world scheduled would otherwise run with the first flush in
        // settle().
        m_server.eventQueue().clear();
        // The polygon covers the full square of 768 by 768, so no position within the map fails
        // for lying outside a street area. Its area, 589824, returns in the test of the free area.
        town().map.addStreetPolygon(rectangle(0.0f, -768.0f, 768.0f, 0.0f));
        return town();
    }
    Town& town() { return *m_server.simulation().world()->towns().at(0); }
    Database::Office& office(std::size_t i) { return *town().offices.at(i); }

    // Returns the segment's index, the number a plan reports in road and a building carries as its
    // road.
    std::uint16_t addRoad(std::uint32_t kind, std::vector<Vector2> points)
    {
        return town().map.roads().addSegment(kind, points);
    }
    // The polygon joins the pieces the search must keep clear of, so a candidate plot that
    // overlaps it is refused. Clearing pieceListC takes the blocks away again.
    void block(float x0, float y0, float x1, float y1) { town().map.pieceListC().push_back(rectangle(x0, y0, x1, y1)); }
    void predefined(std::uint8_t type, Pose pose)
    {
        // The fixed places are indexed from type 23 on: 23 gives 0, 26 gives 3 and 31 gives 8,
        // while 47 is put at 11. A type below 23 would wrap to a huge index and throw at at().
        auto& position = m_rules->townMaps.predefPositions.at(type == 47 ? 11u : type - 23u);
        position.x = pose.x;
        position.y = pose.y;
        position.z = pose.heading;
    }
    // Sets the building down without the create action: no lot is used up, no link is made and its
    // road stays unset, so tests that need the road enter it themselves.
    Building& addBuilding(std::uint8_t type, Pose pose, Database::Office* owner = nullptr)
    {
        return TestSupport::TestWorld::addBuilding(town(), owner, type, pose);
    }

    // Not a pure question: a search along roads moves their side markers on, so two calls in a row
    // can give different sites even when nothing was built in between.
    std::optional<Shared::RoadPlan> find(std::uint8_t type, Database::Office* owner = nullptr)
    {
        Shared::RoadPlan plan;
        if (!Server::DbAccess::findBuildingSite(*m_rules, type, owner, &town(), plan)) {
            return std::nullopt;
        }
        return plan;
    }
    // What the creation queued is applied, as the step's end does.
    void settle()
    {
        // The creation is applied by the first flush and what it queues in turn by the second.
        // Until then, the town's lists do not show the new building.
        flush();
        flush();
        m_server.messages().dispatchAll();
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
};

void expectPose(const Shared::RoadPlan& plan, Pose pose)
{
    EXPECT_NEAR(plan.position[0], pose.x, 1e-3f);
    EXPECT_NEAR(plan.position[1], pose.y, 1e-3f);
    // The difference is taken modulo a full turn, so headings of -kPi and kPi count as equal
    // although their numbers are far apart.
    EXPECT_NEAR(std::remainder(plan.position[2] - pose.heading, 2.0f * kPi), 0.0f, 1e-4f);
}

// ---- The search by type ----

TEST_F(BuildingSitesTest, TheSiteOfEachTypeFollowsItsRuleAndTheTypesNeverPlacedFail)
{
    start();
    // Three fixed places and one street: the first serve the types with a place of their own, the
    // street serves the house at the end.
    predefined(kTownHall, {300.0f, -300.0f, 0.0f});
    predefined(kShipYard, {400.0f, -500.0f, 0.0f});
    predefined(kTavern, {200.0f, -200.0f, 0.5f});
    addRoad(kStreet, {{100.0f, -100.0f}, {300.0f, -100.0f}});

    auto plan = find(kTownHall);
    ASSERT_TRUE(plan);
    expectPose(*plan, {300.0f, -300.0f, 0.0f});
    // The flag tells where a site comes from. It is 0 for a fixed place and 1 for a site taken
    // from the town's lots, which the creation then has to use up.
    EXPECT_EQ(plan->flag, 0);
    ASSERT_TRUE(find(kTavern));
    expectPose(*find(kTavern), {200.0f, -200.0f, 0.5f});
    addBuilding(kTownHall, {300.0f, -300.0f, 0.0f});
    EXPECT_FALSE(find(kTownHall)) << "a second town hall is never placed";

    EXPECT_TRUE(find(kShipYard)) << "a town with a harbour and no yard";
    // Flag 0x10 marks a town without a harbour.
    town().addFlags(0x10);
    EXPECT_FALSE(find(kShipYard)) << "no yard without a harbour";
    // The flags are reset before the next condition, so the refusal below has the existing yard as
    // its one reason.
    town().setStickyFlags(0);
    town().shipYard = Core::makeRef<Database::ShipYard>();
    EXPECT_FALSE(find(kShipYard)) << "no second yard";
    town().shipYard = nullptr;

    // None of these types is given a site, whatever the town looks like at this point: the street
    // that serves the house below is already there.
    for (const std::uint8_t type : {19, 20, 21, 22, 35, 36, 37, 41, 46, 50, 57}) {
        EXPECT_FALSE(find(type)) << "type " << int{type};
    }
    Shared::RoadPlan plan2;
    EXPECT_FALSE(Server::DbAccess::findBuildingSite(*m_rules, kHousing, nullptr, nullptr, plan2)) << "no town";
    EXPECT_TRUE(find(kHousing)) << "a house finds the street";
}

// ---- Road sides ----

struct RoadSideCase {
    // The blocked rectangles are given as x0, y0, x1, y1. edge is the stretch of road between two
    // neighbouring points, counted from 0, so a road of three points has the edges 0 and 1.
    const char* name;
    std::vector<Vector2> road;
    std::vector<std::array<float, 4>> blocked;
    Pose site;
    std::int16_t edge;
};

TEST_F(BuildingSitesTest, RoadSideSitesLieOffTheCentreLineEverySixUnits)
{
    // The street runs along y = -200 and sites lie 4.025 to either side, at -195.975 and -204.025.
    // Along the road the first side offers 104.025, 110.025, 116.025 and so on. In the second case
    // the block ends at 112, which still catches the plot starting at 110.025, and 116.025 is the
    // first one clear. On the second side the plot is turned and reaches back along the road,
    // hence the start 12 further on, at 16.025.
    const std::vector<RoadSideCase> cases = {
        {"the first side, 4.025 along the first segment", {{100, -200}, {200, -200}}, {}, {104.025f, -195.975f, 0.0f}, 0},
        {"the first side's next candidate, 6 further",
         {{100, -200}, {200, -200}},
         {{100, -199, 112, -180}},
         {116.025f, -195.975f, 0.0f},
         0},
        {"the second side starts 16.025 along the first segment, facing the road",
         {{100, -200}, {200, -200}},
         {{90, -199, 210, -180}},
         {116.025f, -204.025f, kPi},
         0},
        {"a later segment starts at its first point, on its first side",
         {{100, -200}, {130, -200}, {230, -200}},
         {{90, -199, 129.9f, -180}, {90, -221, 129.9f, -201}},
         {130.0f, -195.975f, 0.0f},
         1},
        {"the second side of a later segment starts 12 along it",
         {{100, -200}, {130, -200}, {230, -200}},
         {{90, -199, 240, -180}, {90, -221, 129.9f, -201}},
         {142.0f, -204.025f, kPi},
         1},
    };
    start();
    for (const RoadSideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Roads and blocks are rebuilt for each case. A fresh road matters as much as the blocks,
        // because the search before has moved the markers of the old one.
        town().map.roads().clear();
        town().map.pieceListC().clear();
        const std::uint16_t road = addRoad(kStreet, c.road);
        for (const auto& b : c.blocked) {
            block(b[0], b[1], b[2], b[3]);
        }
        const auto plan = find(kHousing);
        ASSERT_TRUE(plan);
        expectPose(*plan, c.site);
        EXPECT_EQ(plan->road, road);
        EXPECT_EQ(plan->edge, c.edge);
        // No building stands in the town, so a plan with a neighbour would be wrong here.
        EXPECT_FALSE(plan->record);
    }
}

// Each side of a road has one marker byte holding the edge at which the next search begins. With
// two points there is one edge, so the markers go from 0, 0 to 1, 0 and then 1, 1. The search
// after that finds nothing and sets both to 255, which later searches read as full.
TEST_F(BuildingSitesTest, RoadSideMarkersMoveOnAndAFullRoadIsSkipped)
{
    start();
    const std::uint16_t first = addRoad(kStreet, {{100, -200}, {200, -200}});
    Database::RoadSegment& road = *town().map.roads().presentSegment(first);

    ASSERT_TRUE(find(kHousing));
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{1, 0})) << "the first side moved on past its segment";
    // Nothing was built after the first search. The second side comes up only because the marker
    // of the first has moved past its single edge.
    const auto second = find(kHousing);
    ASSERT_TRUE(second) << "the next search starts on the second side";
    expectPose(*second, {116.025f, -204.025f, kPi});
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{1, 1}));
    EXPECT_FALSE(find(kHousing)) << "both sides were walked to the road's end";
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{255, 255})) << "the road is full";

    // A full road is passed over even where room opened again; the next road of its kinds serves.
    const std::uint16_t other = addRoad(kPlotRoad, {{100, -400}, {200, -400}});
    const auto plan = find(kHousing);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, other);
    EXPECT_EQ(road.bytes(), (std::array<std::uint8_t, 2>{255, 255}));

    // A road of another kind is never walked for a house.
    town().map.roads().clear();
    // A new, empty road with free sides, so the search can fail only because of its kind.
    addRoad(7, {{100, -200}, {200, -200}});
    EXPECT_FALSE(find(kHousing));
}

// ---- Neighbours ----

TEST_F(BuildingSitesTest, AFarmSiteGoesBesideAFarmOfItsKindFirstAndAWorkshopExtendsItsRow)
{
    start();
    const std::uint16_t road = addRoad(kStreet, {{100, -300}, {400, -300}});
    const std::uint16_t gate = addRoad(5, {{600, -600}, {700, -600}});
    // The farm stands on the first side of the street, 4.025 off its line: -300 + 4.025 =
    // -295.975.
    Building& farm = addBuilding(kGrainFarm, {200.0f, -295.975f, 0.0f}, &office(0));
    // addBuilding leaves road and section unset, and both belong to a building at a roadside. They
    // are entered by hand, since the plan beside the farm takes its road from it.
    farm.road = static_cast<std::int16_t>(road);
    farm.sect = 0;

    auto plan = find(kGrainFarm, &office(0));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->record.get(), &farm) << "beside the office's farm of the same kind";
    EXPECT_EQ(plan->countA, 0) << "a lone farm is joined on its left first";
    EXPECT_EQ(plan->road, road);
    // One plot with its gap measures 12.025, so the site beside the farm starts at 200 + 12.025 =
    // 212.025 on the same line.
    expectPose(*plan, {212.025f, -295.975f, 0.0f});

    // Once joined, the block grows ahead on the joined side, from the near position.
    ASSERT_NE(Server::DbAccess::createOfficeBuilding(m_server, office(0), *plan, kGrainFarm, false), nullptr);
    // The new farm has to stand and be linked before the next search, which would otherwise find
    // slot 0 of the old farm still open.
    settle();
    plan = find(kGrainFarm, &office(0));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->record.get(), &farm);
    // Slot 2 points ahead, away from the road: -295.975 + 12.025 = -283.95, with x unchanged.
    EXPECT_EQ(plan->countA, 2);
    expectPose(*plan, {200.0f, -283.95f, 0.0f});

    // The second office owns no farm yet. The street has room as well, but the road of kind 5 is
    // preferred to it.
    plan = find(kGrainFarm, &office(1));
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->record) << "another office's farm is no neighbour";
    EXPECT_EQ(plan->road, gate) << "without a farm of its own a farm goes to the outer roads";

    // A workshop of the office extends the row of its workshops, on the left first.
    Building& works = addBuilding(kMetalWorks, {300.0f, -295.975f, 0.0f}, &office(1));
    works.road = static_cast<std::int16_t>(road);
    // Keeps the town from counting as full: the occupied area would have to exceed 0.18 * 100000 =
    // 18000. With a lot area of 0 a single building would fill the town, and the search would
    // follow other rules.
    town().setRealB(100000.0f);
    plan = find(kMetalWorks, &office(1));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->record.get(), &works);
    EXPECT_EQ(plan->countA, 0);
    EXPECT_EQ(plan->countB, 1);
    expectPose(*plan, {312.025f, -295.975f, 0.0f});

    // A slot tried without a fitting plot is closed for later searches.
    block(311.0f, -296.0f, 330.0f, -280.0f);
    plan = find(kMetalWorks, &office(1));
    ASSERT_TRUE(plan);
    // 0xFFFE in the link index marks the closed slot. The same search then goes on to slot 1 and
    // finds 300 - 12.025 = 287.975.
    EXPECT_EQ(works.linkIndex[0], 0xFFFE);
    EXPECT_EQ(plan->countA, 1) << "the right side";
    expectPose(*plan, {287.975f, -295.975f, 0.0f});
}

struct FarmStreetCase {
    const char* name;
    std::vector<Vector2> wallRing; // the first gate slot's ring road; none when empty
    // Whether the search may fall back on the street; false means that no site is found at all.
    bool onStreet;
};

TEST_F(BuildingSitesTest, AFarmTakesAStreetSideOnlyWhileTheTownWallIsUnbuilt)
{
    // A wall counts as built when its ring road has more than two points or is longer than 12. The
    // second case has two points 5 apart and is unbuilt. The third is only 4 long but has three
    // points, and the fourth has two points but measures 20.
    const std::vector<FarmStreetCase> cases = {
        {"no ring road", {}, true},
        {"a ring road of two close points", {{700, -700}, {705, -700}}, true},
        {"a ring road of three points", {{700, -700}, {702, -700}, {704, -700}}, false},
        {"a ring road longer than 12", {{600, -700}, {620, -700}}, false},
    };
    start();
    for (const FarmStreetCase& c : cases) {
        SCOPED_TRACE(c.name);
        town().map.roads().clear();
        // kNone leaves the gate slot empty in the first case. The slot is set anew for each case,
        // because an index from the round before would refer to roads that have been cleared.
        std::uint16_t ring = Database::TownMap::kNone;
        if (!c.wallRing.empty()) {
            // Too short for any site of its own, so that only the street can serve.
            ring = addRoad(2, c.wallRing);
            // 255 marks a side as full, so the search passes the ring road over and a site can
            // come only from the street.
            town().map.roads().presentSegment(ring)->setSideMarker(0, 255);
            town().map.roads().presentSegment(ring)->setSideMarker(1, 255);
        }
        town().map.roads().setGateSlot(2, ring);
        const std::uint16_t street = addRoad(kStreet, {{100, -200}, {200, -200}});
        const auto plan = find(kGrainFarm, &office(0));
        EXPECT_EQ(plan.has_value(), c.onStreet);
        if (plan) {
            EXPECT_EQ(plan->road, street);
        }
    }
}

// The position among the lots depends on the type and on how full the town is: a workshop takes a
// street lot near the front while there is room, an other lot when the town is full, and a house
// takes the last street lot in both situations.
TEST_F(BuildingSitesTest, AProductionSiteTakesTheStreetLotsUntilTheTownIsFull)
{
    start();
    for (int i = 0; i < 60; ++i) {
        // Two rows of 30 lots, 20 apart and therefore without overlap. The last argument chooses
        // the list: false adds to the street lots, true to the other ones.
        town().map.addPredefinedPlot({20.0f * static_cast<float>(i % 30) + 10.0f, -20.0f - 300.0f * static_cast<float>(i / 30), 0.0f},
                                     false);
    }
    town().map.addPredefinedPlot({50.0f, -700.0f, 0.0f}, true);
    // Sets the lot area that the fullness test divides by: 60 street lots of 144 give 8640.
    Server::DbAccess::updateTownAreas(town());
    town().setRealA(0.0f);

    auto plan = find(kMetalWorks, &office(0));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->flag, 1);
    // 60 street lots less 50 gives index 10.
    const Database::CollisionBox& tenth = town().map.lotListA().at(10);
    EXPECT_TRUE(tenth.matchesPose({plan->position[0], plan->position[1], plan->position[2]}))
        << "the lot 50 places before the end of the street lots";

    // One above the limit: 0.18 * 8640 = 1555.2, so 1556.2 is occupied and the town is full.
    town().setRealA(0.18f * town().realB() + 1.0f);
    plan = find(kMetalWorks, &office(0));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(town().map.lotListB().front().matchesPose({plan->position[0], plan->position[1], plan->position[2]}))
        << "a full town uses the other lots";

    plan = find(kHousing, &office(0));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(town().map.lotListA().back().matchesPose({plan->position[0], plan->position[1], plan->position[2]}))
        << "a house takes the last street lot";
}

// ---- Areas ----

TEST(BuildingSiteAreas, EachTypeTakesItsArea)
{
    // Mostly the first and last type of a run with equal area, so that a shifted border shows up:
    // 18 still has 144 and 19 has none, 40 has 144 and 41 none.
    const std::vector<std::pair<std::uint8_t, float>> table = {
        {0, 144}, {18, 144}, {19, 0},  {22, 0},  {23, 384}, {24, 960}, {25, 384}, {26, 256}, {29, 256},
        {30, 64}, {31, 144}, {34, 144}, {35, 16}, {36, 144}, {40, 144}, {41, 0},   {42, 64},  {45, 64},
        {46, 0},  {47, 144}, {49, 144}, {50, 0},
    };
    for (const auto& [type, area] : table) {
        EXPECT_EQ(Server::DbAccess::buildingTypeArea(type), area) << "type " << int{type};
    }
}

TEST_F(BuildingSitesTest, AreasCountActiveBuildingsAndLotsAndTheFreeAreaStopsAtZero)
{
    start();
    addBuilding(24, {100.0f, -100.0f, 0.0f});
    addBuilding(kMetalWorks, {200.0f, -100.0f, 0.0f});
    addBuilding(35, {300.0f, -100.0f, 0.0f});
    Building& site = addBuilding(kHousing, {400.0f, -100.0f, 0.0f});
    // An open construction keeps the house out of the occupied area, although it stands in the
    // town's building list.
    site.construction = Database::BuildingConstruction::create();
    site.construction->setCounter(3);
    // Cleared so that the bit below proves the recount reported its result and did not merely
    // store it.
    town().clearChangeBits();
    Server::DbAccess::updateOccupiedArea(m_server.context(), town());
    // Types 24, 8 and 35 give 960, 144 and 16, together 1120.
    EXPECT_EQ(town().realA(), 960.0f + 144.0f + 16.0f) << "a building still under construction takes no room";
    EXPECT_NE(town().changeBits() & Town::kRealABChanged, 0u);

    for (int i = 0; i < 3; ++i) {
        town().map.addPredefinedPlot({20.0f * static_cast<float>(i) + 10.0f, -20.0f, 0.0f}, false);
    }
    town().map.addPredefinedPlot({10.0f, -100.0f, 0.0f}, true);
    town().clearChangeBits();
    Server::DbAccess::updateTownAreas(town());
    // Only the three street lots count here: 3 * 144 = 432. The fourth lot is in the other list.
    EXPECT_NEAR(town().realB(), 3 * 144.0f, 0.01f);
    // The free area is the map's square less the lots of both lists: 589824 - 576 = 589248. The
    // 1120 occupied by buildings are not taken off.
    EXPECT_NEAR(town().realPair()[0], 589824.0f - 4 * 144.0f, 0.1f);
    EXPECT_EQ(town().changeBits() & (Town::kRealABChanged | Town::kRealPairChanged),
              Town::kRealABChanged | Town::kRealPairChanged);

    // The square holds exactly 4096 lots of 144. With the four from above there are now 4104, so
    // the difference would be -1152 and has to be held at 0.
    for (int i = 0; i < 4100; ++i) {
        town().map.addPredefinedPlot({static_cast<float>(i % 64) * 12.0f, -static_cast<float>(i / 64) * 12.0f - 12.0f, 0.0f},
                                     i % 2 == 0);
    }
    Server::DbAccess::updateTownAreas(town());
    EXPECT_EQ(town().realPair()[0], 0.0f) << "lots beyond the map's square leave no free area";

    // The limit itself is not full: 180 equals 0.18 * 1000 and one more tips it. Without lots the
    // limit is 0, so an empty town is not full but one with a single unit occupied is.
    const std::vector<std::tuple<float, float, bool>> full = {{180.0f, 1000.0f, false}, {181.0f, 1000.0f, true},
                                                              {0.0f, 0.0f, false}, {1.0f, 0.0f, true}};
    for (const auto& [occupied, lots, isFull] : full) {
        town().setRealA(occupied);
        town().setRealB(lots);
        EXPECT_EQ(Server::DbAccess::townIsFull(*m_rules, town()), isFull) << occupied << " of " << lots;
    }
}

// ---- Creation ----

float distanceFromCentre(const Building& building, Vector2 centre)
{
    // Measured from the first corner of the plot and not from its middle, and left squared, since
    // the order of the distances is the same without the root.
    const Vector2 c = Shared::DbAccessRoads::corner(building.plot, 0) - centre;
    return c.x * c.x + c.y * c.y;
}

// One town goes through a house on a lot, two workshops in a row and a town hall on its fixed
// place. The order matters: the sums and the list at the end count the buildings of all these
// steps.
TEST_F(BuildingSitesTest, ACreatedSiteGivesUpItsLotJoinsItsNeighbourAndKeepsTheListSortedByDistance)
{
    start();
    const std::uint16_t road = addRoad(kStreet, {{100, -300}, {600, -300}});
    town().map.addPredefinedPlot({500.0f, -500.0f, 0.0f}, false);
    Building& works = addBuilding(kMetalWorks, {300.0f, -295.975f, 0.0f}, &office(0));
    works.road = static_cast<std::int16_t>(road);

    // A house on the street lot: the lot is gone once the house stands on it.
    auto plan = find(kHousing, &office(1));
    ASSERT_TRUE(plan);
    // The site must come from a lot, otherwise the empty lot list below would prove nothing about
    // the creation.
    ASSERT_EQ(plan->flag, 1);
    Building* house = Server::DbAccess::createOfficeBuilding(m_server, office(1), *plan, kHousing, true);
    settle();
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(town().map.lotListA().empty());
    EXPECT_EQ(house->office.get(), &office(1));
    EXPECT_TRUE(house->construction) << "built as a construction site";
    EXPECT_TRUE(house->plot.matchesPose({500.0f, -500.0f, 0.0f}));

    // Two workshops extend the row: each joins its neighbour side to side, both ways.
    town().setRealB(100000.0f);
    // Left first, then right: 300 + 12.025 and 300 - 12.025. The second search finds slot 0 taken
    // by the workshop just built.
    for (const float x : {312.025f, 287.975f}) {
        plan = find(kMetalWorks, &office(0));
        ASSERT_TRUE(plan);
        EXPECT_NEAR(plan->position[0], x, 1e-3f);
        Building* made = Server::DbAccess::createOfficeBuilding(m_server, office(0), *plan, kMetalWorks, false);
        settle();
        ASSERT_NE(made, nullptr);
        // countA is the slot on the standing workshop and countB the one on the new building, so
        // each link is checked from its own end.
        const auto slot = static_cast<std::size_t>(plan->countA);
        EXPECT_EQ(works.links[slot].get(), made);
        EXPECT_EQ(made->links[static_cast<std::size_t>(plan->countB)].get(), &works);
        EXPECT_EQ(made->road, static_cast<std::int16_t>(road));
    }

    // A town building on its fixed place.
    predefined(kTownHall, {100.0f, -600.0f, 0.0f});
    plan = find(kTownHall);
    ASSERT_TRUE(plan);
    ASSERT_NE(Server::DbAccess::createTownBuilding(m_server, town(), *plan, kTownHall, false), nullptr);
    settle();
    EXPECT_FALSE(find(kTownHall));

    // The first workshop, the house, the two workshops added to the row and the town hall.
    ASSERT_EQ(town().buildings.size(), 5u);
    const Vector2 centre = town().map.centre();
    for (std::size_t i = 1; i < town().buildings.size(); ++i) {
        EXPECT_LE(distanceFromCentre(*town().buildings[i - 1], centre), distanceFromCentre(*town().buildings[i], centre))
            << "building " << i;
    }

    // The creation and the removal of a building count the town's occupied area again; the house
    // still under construction takes no room yet.
    EXPECT_EQ(town().realA(), 3 * 144.0f + 384.0f);
    // The list is sorted by distance, so the hall has no fixed index and is looked up by its type.
    Building* hall = nullptr;
    for (const auto& building : town().buildings) {
        hall = building->type == kTownHall ? building.get() : hall;
    }
    ASSERT_NE(hall, nullptr);
    Server::queueAction(m_server, new Server::ServerActionSendBuildingDestroy(m_server, hall));
    settle();
    // The hall's 384 are gone again, which leaves 432 without a recount asked for by the test.
    EXPECT_EQ(town().realA(), 3 * 144.0f);
}

TEST_F(BuildingSitesTest, TowersGoBesideTheWallWithFewestTowersOrIntoAGateRoad)
{
    start();
    // Kinds 2 and 3 are both walls. They have the same number of points, so the choice between
    // them depends on their towers and, when these are equal, on their order.
    const std::vector<Vector2> wall = {{100, -700}, {150, -700}, {200, -700}, {300, -700}, {400, -700}};
    const std::uint16_t firstWall = addRoad(2, wall);
    const std::uint16_t secondWall = addRoad(3, {{100, -100}, {150, -100}, {200, -100}, {300, -100}, {400, -100}});
    const std::uint16_t longGate = addRoad(7, {{600, -100}, {600, -150}, {600, -200}, {600, -250}, {600, -300},
                                              {600, -350}});
    town().map.roads().setGateSlot(2, longGate);

    auto plan = find(42);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, firstWall) << "equal counts take the first wall";
    EXPECT_EQ(plan->edge, 2) << "from the wall's third point on";
    Building& tower = addBuilding(42, {plan->position[0], plan->position[1], plan->position[2]});
    // The count goes by the building's road, so the tower has to carry it. The first wall then has
    // one tower and the second none, and the next search goes there although it asks for type 44
    // and not 42.
    tower.road = static_cast<std::int16_t>(firstWall);
    plan = find(44);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, secondWall) << "the wall with fewer towers";

    plan = find(43);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, longGate);
    // Six points less three gives index 3, which is the point (600, -250).
    EXPECT_EQ(plan->edge, 3) << "three points before the end of a long gate road";
    // The heading is compared with itself, so this pins the position alone.
    expectPose(*plan, {600.0f, -250.0f, plan->position[2]});

    const std::uint16_t shortGate = addRoad(7, {{700, -100}, {700, -150}, {700, -200}});
    town().map.roads().setGateSlot(2, shortGate);
    plan = find(45);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, shortGate);
    // With three points, three before the end would be the very first, so a short road uses index
    // 1 instead.
    EXPECT_EQ(plan->edge, 1) << "a short gate road takes its second point";

    // Both kinds of tower depend on the roads: without a wall or a gate road there is no other
    // place to fall back on.
    town().map.roads().clear();
    EXPECT_FALSE(find(42)) << "no wall";
    EXPECT_FALSE(find(43)) << "no gate road";
}

TEST_F(BuildingSitesTest, ATownsShipYardSiteGivesItsYardAndATrekSquareTurnsItsPlotRoad)
{
    start();
    predefined(kShipYard, {400.0f, -500.0f, 0.0f});
    // Lies 4.025 beside the road at y = -200, so that the search finds this road in front of the
    // square and puts it into the plan.
    predefined(kTrekSquare, {130.0f, -195.975f, 0.0f});
    const std::uint16_t plotRoad = addRoad(kPlotRoad, {{100, -200}, {200, -200}});

    auto plan = find(kShipYard);
    ASSERT_TRUE(plan);
    Server::DbAccess::createTownBuilding(m_server, town(), *plan, kShipYard, false);
    settle();
    ASSERT_TRUE(town().shipYard) << "the town has its yard record";
    EXPECT_FALSE(find(kShipYard));

    plan = find(kTrekSquare);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->road, plotRoad) << "the road in front of the fixed place";
    Server::DbAccess::createTownBuilding(m_server, town(), *plan, kTrekSquare, false);
    settle();
    // The creation changes the road named in the plan from kind 11 to kind 6; without the right
    // road in the plan nothing would be turned.
    EXPECT_EQ(town().map.roads().presentSegment(plotRoad)->type(), kStreet);
    EXPECT_FALSE(find(kTrekSquare));
}

// ---- Houses ----

struct HouseCase {
    const char* name;
    // The two capacities are added before the citizens are compared with them. satisfaction goes
    // in through setWealth, and counter and counterAfter are the town's byteB before and after one
    // day.
    std::uint32_t capacity;
    std::uint32_t secondCapacity;
    std::uint32_t citizens;
    std::uint32_t satisfaction;
    std::uint8_t counter;
    bool site;
    std::uint8_t counterAfter;
    bool built;
};

TEST_F(BuildingSitesTest, TheHouseCounterRisesWhileHousesLackAndAHouseIsBuiltAtTen)
{
    // Room for 100 at 65 percent allows 65 citizens. At 65 the counter drops from 7 to 0. At 66 it
    // rises to 8 with a satisfaction of 4 and falls to 6 with 3. Having reached 10, it stays there
    // until a site is found and returns to 0 when the house is built.
    const std::vector<HouseCase> cases = {
        {"housing suffices", 100, 0, 65, 5, 7, false, 0, false},
        {"both capacities count", 50, 50, 65, 5, 7, false, 0, false},
        {"short and content", 100, 0, 66, 4, 7, false, 8, false},
        {"short and discontent", 100, 0, 66, 3, 7, false, 6, false},
        {"never below zero", 100, 0, 66, 1, 0, false, 0, false},
        {"ten without a site stays ten", 100, 0, 66, 5, 9, false, 10, false},
        {"and searches again the next day", 100, 0, 66, 5, 10, false, 10, false},
        {"ten with a site builds", 100, 0, 66, 5, 10, true, 0, true},
    };
    start();
    Database::TradeContainer& market = *town().market();
    for (const HouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        market.setValueA(c.capacity);
        market.setValueB(c.secondCapacity);
        market.setCountValue(c.citizens);
        town().setWealth(c.satisfaction);
        town().setByteB(c.counter);
        // Until the last case the town has neither a road nor a lot, so a house finds no place.
        // The building case has to stay last, because the house remains and the others expect an
        // empty town.
        if (c.site) {
            town().map.addPredefinedPlot({500.0f, -500.0f, 0.0f}, false);
        }
        Server::DbAccess::triggerTownHouseBuilding(town(), m_server);
        // The house is queued by the trigger, so the building list can be compared only after
        // this.
        settle();
        EXPECT_EQ(town().byteB(), c.counterAfter);
        EXPECT_EQ(town().buildings.size(), c.built ? 1u : 0u);
    }
    ASSERT_EQ(town().buildings.size(), 1u);
    EXPECT_EQ(town().buildings[0]->type, kHousing);
    EXPECT_EQ(town().buildings[0]->office.get(), &office(1)) << "the last producer's office is tried first";
}

// ---- The client follows ----

TEST(BuildingSitesWorldTest, EverySiteCreatedInEachTownIsReplayedByTheClient)
{
    // The callback changes the plan before the world is made from it, so these lots and roads are
    // there from the start and are not changes for the client to follow.
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        // A street lot in the first town, a street in the third.
        plan.townAt(0).map.addPredefinedPlot({500.0f, -500.0f, 0.0f}, false);
        Town& third = plan.townAt(2);
        third.map.addStreetPolygon(rectangle(0.0f, -768.0f, 768.0f, 0.0f));
        const std::vector<Vector2> street = {{100.0f, -650.0f}, {200.0f, -650.0f}};
        third.map.roads().addSegment(kStreet, street);
    });
    // Filled through the reference in the lambda and checked after the run: without a count, a
    // town in which no site was found would agree with the client trivially.
    std::vector<std::size_t> created(TestSupport::RuleWorld::kTowns, 0);
    world.run([&created](Server::ServerData& server, Database::World& w) {
        // The first town lacks houses for ten days: its producer builds one on the street lot.
        Town& first = TestSupport::RuleWorld::town(w, 0);
        first.setWealth(5);
        // One short of ten, so the single call below raises the counter and builds the house in
        // the same step.
        first.setByteB(9);
        Server::DbAccess::triggerTownHouseBuilding(first, server);
        for (std::size_t t = 0; t < TestSupport::RuleWorld::kTowns; ++t) {
            Town& town = TestSupport::RuleWorld::town(w, t);
            std::vector<std::uint8_t> types = {kTownHall, kShipYard, kTavern};
            if (t == 2) {
                types.push_back(34); // a chapel on the street's side
            }
            for (const std::uint8_t type : types) {
                Shared::RoadPlan plan;
                // The creation runs only when a site was found, since the plan is not filled
                // otherwise. Both have to succeed for the count to rise.
                if (Server::DbAccess::findBuildingSite(server.rules(), type, nullptr, &town, plan) &&
                    Server::DbAccess::createTownBuilding(server, town, plan, type, true) != nullptr) {
                    ++created[t];
                }
            }
        }
    });
    for (std::size_t t = 0; t < TestSupport::RuleWorld::kTowns; ++t) {
        EXPECT_GT(created[t], 0u) << "town " << t;
    }
    // The first pass brings the new sites and the next one their figures, so only the second
    // comparison is expected to hold.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees());
    // The creations were merely queued in the run before; their effect on the counter, the lot and
    // the street can be read from here on.
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& first = TestSupport::RuleWorld::town(w, 0);
        EXPECT_EQ(first.byteB(), 0);
        EXPECT_TRUE(first.map.lotListA().empty()) << "the house took the lot";
        const Town& third = TestSupport::RuleWorld::town(w, 2);
        EXPECT_NE(third.map.roads().presentSegment(0)->bytes()[0], 0) << "the chapel's search walked the street";
        // The two recounts write the town's areas again, which gives the last comparison fresh
        // values for the client to take over.
        Server::DbAccess::updateOccupiedArea(server.context(), first);
        Server::DbAccess::updateTownAreas(first);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
