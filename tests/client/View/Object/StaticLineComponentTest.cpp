// The line components: the rounding of corners, the polylines each constructor makes (map points,
// areas, land routes at their heights), their box, and the route of a convoy or cart train that
// follows its mover and tells the registry to draw it anew.
#include "ObjectFixture.h"

#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/StaticLineComponent.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/Object/StaticRouteComponent.h"
#include "components/Messages.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Geometry/Vector2.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "shared/Map/LandRouteGraph.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Client::StaticLineComponent;
using Client::StaticRouteComponent;
using Polyline = StaticLineComponent::Polyline;

// Compares all four components. The line tests carry the half-width in w, so a wrong width fails
// here just like a wrong position. The tolerance of 1e-4 absorbs float rounding in sums such as 4
// - 1.32f - 0.125f.
void expectNear(const anim::Vector4& actual, const anim::Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}

// Builds a route over the cells in the order given. They are taken by value and moved in, so a
// caller can pass a braced list or a reversed copy of another way.
Core::RefPtr<Database::Route> routeOf(std::vector<Database::SeaMapCell> cells)
{
    auto route = Core::makeRef<Database::Route>();
    route->points() = std::move(cells);
    return route;
}

// Both ends of a line are kept, and a corner that survives is replaced by seven points, so three
// control points give 1 + 7 + 1 = 9. The curve begins and ends one radius away from the corner on
// its two legs: 5 for legs of 20, but only half the leg, 2, for legs of 4.
TEST(StaticLineSmoothingTest, CornersAreRoundedBySevenPointsWithinTheirRadius)
{
    struct Case {
        const char* what;
        Polyline control;
        Polyline expected;
    };
    // Inside a corner the points lie at 0.66 and 0.33 of the radius from it, then shift towards
    // the inside of the bend. For the right angle the chord from (2, 0) to (4, 2) has its midpoint
    // at (3, 1), and the middle point goes halfway there, a shift of 0.5 on both axes. Its
    // neighbours shift by 0.25 and the next ones by 0.125. The half-width follows the same
    // weights: the curve's ends have 4 and 3, their mean is 3.5, so the middle gets 3.75.
    const std::vector<Case> cases = {
        {"three points 20 apart round the middle one with radius 5",
         {{0, 0, 0, 4}, {20, 0, 0, 4}, {40, 0, 0, 4}},
         {{0, 0, 0, 4},
          {15, 0, 0, 4},
          {16.7f, 0, 0, 4},
          {18.35f, 0, 0, 4},
          {20, 0, 0, 4},
          {21.65f, 0, 0, 4},
          {23.3f, 0, 0, 4},
          {25, 0, 0, 4},
          {40, 0, 0, 4}}},
        {"a right angle with legs of 4 has radius 2",
         {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 0, 4, 1}},
         {{0, 0, 0, 1},
          {2, 0, 0, 1},
          {4 - 1.32f - 0.125f, 0, 0.125f, 1},
          {4 - 0.66f - 0.25f, 0, 0.25f, 1},
          {4 - 0.5f, 0, 0.5f, 1},
          {4 - 0.25f, 0, 0.66f + 0.25f, 1},
          {4 - 0.125f, 0, 1.32f + 0.125f, 1},
          {4, 0, 2, 1},
          {4, 0, 4, 1}}},
        {"a leg of 0.1 drops the corner", {{0, 0, 0, 1}, {0.1f, 0, 0, 1}, {10, 0, 0, 1}},
         {{0, 0, 0, 1}, {10, 0, 0, 1}}},
        {"the half-width is rounded too",
         {{0, 0, 0, 4}, {20, 0, 0, 4}, {40, 0, 0, 0}},
         {{0, 0, 0, 4}, {15, 0, 0, 4}, {16.7f, 0, 0, 4 - 0.0625f}, {18.35f, 0, 0, 4 - 0.125f},
          {20, 0, 0, 3.75f}, {21.65f, 0, 0, 4 - 0.33f - 0.125f}, {23.3f, 0, 0, 4 - 0.66f - 0.0625f},
          {25, 0, 0, 3}, {40, 0, 0, 0}}},
        {"two points stay as they are", {{0, 0, 0, 1}, {5, 0, 5, 1}}, {{0, 0, 0, 1}, {5, 0, 5, 1}}},
        {"one point stays", {{3, 0, 3, 1}}, {{3, 0, 3, 1}}},
        {"none gives none", {}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const Polyline smoothed = StaticLineComponent::smooth(each.control, nullptr);
        // The sizes must agree before the loop below uses the index of one list in the other.
        ASSERT_EQ(smoothed.size(), each.expected.size());
        for (std::size_t i = 0; i < smoothed.size(); ++i) {
            SCOPED_TRACE(i);
            expectNear(smoothed[i], each.expected[i]);
        }
    }
}

// startOn puts a mover on its route, attach hooks a component to an object and subscribes to its
// messages, and tick drives one update whose results land in changed. A test that expects updates
// has to call them in that order.
class StaticLineComponentTest : public ObjectTest::ObjectFixture {
protected:
    void TearDown() override
    {
        // The speed factor is static and so shared by every mover; without this, the value set by
        // startOn would leak into later tests.
        Database::Mover::setSpeedFactor(m_speedFactor);
        // The connection calls back into this fixture, so it is dropped before the base fixture
        // takes down its own state.
        m_connection.reset();
        ObjectFixture::TearDown();
    }

    // A mover at the first cell of the route, five map units a step.
    void startOn(Database::Mover& mover, Database::Route* route)
    {
        Database::Mover::setSpeedFactor(-1.0f);
        mover.setSpeed(5.0f);
        // The route must have at least one cell, as front() of an empty vector is undefined. The
        // position is set before the route so that the mover already stands on the first cell when
        // it gets it.
        const Database::SeaMapCell first = route->points().front();
        mover.setPosition(first.x, first.y, first);
        mover.setRoute(route, false);
    }

    // Attaches the component to an object of the registry and counts the "lines changed"
    // messages for it.
    Components::Object* attach(StaticLineComponent& line, std::uint32_t id)
    {
        Components::Object* object = registry->create(id);
        object->addInterface(&line);
        m_connection = registry->queue()->connect(Client::ObjectMessage::kLinesChangedId, this,
                                                  &StaticLineComponentTest::onLinesChanged);
        return object;
    }
    void tick()
    {
        // The component refreshes its line on the timer message. The "lines changed" message it
        // causes arrives within the same dispatchAll, which is why tests can read changed straight
        // after tick().
        registry->queue()->post(*Core::makeRef<Components::MsgTimer>(0.0f, 0.0f));
        registry->queue()->dispatchAll();
    }
    void onLinesChanged(const Core::Message& message)
    {
        // The cast holds because the connection is made for kLinesChangedId alone. The value is
        // the id of the object whose line changed.
        changed.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }

    std::vector<std::uint32_t> changed;

private:
    // Read when the fixture is constructed, before a test body can change the factor, so TearDown
    // restores the value from before the test.
    float m_speedFactor = Database::Mover::speedFactor();
    Core::MessageQueue::ConnectionRef m_connection;
};

TEST_F(StaticLineComponentTest, EachConstructorMakesItsRowAndPolylines)
{
    const std::vector<Database::Vector2> road = {{1, -2}, {3, -4}};
    // Flat map points become (x, 0, y, half-width): (1, -2) turns into {1, 0, -2, 4}. With only
    // two points there is no corner to round.
    const StaticLineComponent flat(road, 4.0f, 11);
    EXPECT_EQ(flat.row(), 0u);
    EXPECT_EQ(flat.ownerValue(), 11u);
    EXPECT_EQ(flat.polylines(), (std::vector<Polyline>{{{1, 0, -2, 4}, {3, 0, -4, 4}}}));

    // The w of 99 must not survive: points with heights keep x, y and z, but their half-width
    // comes from the constructor's argument.
    const std::vector<anim::Vector4> raised = {{1, 7, 2, 99}, {3, 8, 4, 99}};
    const StaticLineComponent spline(raised, 4.0f, 12);
    EXPECT_EQ(spline.row(), 0u);
    EXPECT_EQ(spline.polylines(), (std::vector<Polyline>{{{1, 7, 2, 4}, {3, 8, 4, 4}}}));

    const std::vector<StaticLineComponent::Area> areas = {
        {3, {{0, 0}, {0, 5}, {5, 5}}},
        {1, {{10, 0}, {10, 5}, {15, 5}}},
    };
    // Areas go to row 1, the row StaticLineRenderer fills as fans, so their points carry a
    // half-width of 0.
    const StaticLineComponent filled(areas, 13);
    EXPECT_EQ(filled.row(), 1u);
    EXPECT_EQ(filled.polylines(), (std::vector<Polyline>{{{0, 0, 0, 0}, {0, 0, 5, 0}, {5, 0, 5, 0}},
                                                         {{15, 0, 5, 0}, {10, 0, 5, 0}, {10, 0, 0, 0}}}))
        << "kind 3 keeps its order, the others are reversed";

    const StaticLineComponent base(14);
    EXPECT_EQ(base.row(), 3u);
    EXPECT_TRUE(base.polylines().empty());
    EXPECT_EQ(base.logicType(), Client::LogicInterface::kStaticLine);

    // Handed to a renderer, each polyline goes to the component's row.
    auto lines = Core::makeRef<Client::StaticLineRenderer>(nullptr, nullptr, std::span<Render::Unit* const>{});
    // Two areas of three points each make two strips, which end at 3 and 6. The renderer has no
    // device here, yet it still collects points.
    filled.addLinesTo(*lines);
    EXPECT_EQ(lines->stripEnds(1), (std::vector<std::uint32_t>{0, 3, 6}));
}

TEST_F(StaticLineComponentTest, ALandRouteIsDrawnAtItsHeightsWithTenForPointsWithout)
{
    auto route = routeOf({{0, 0}, {20, 0}, {40, 0}});
    // Entry 3 holds two heights for a route of three points, so the last point has to fall back to
    // 10.
    rules->landRoutes.routeValues = {{}, {}, {}, {2.0f, 3.0f}};

    const StaticLineComponent known(route.get(), 3, 20, &client);
    EXPECT_EQ(known.row(), 0u);
    ASSERT_EQ(known.polylines().size(), 1u);
    const Polyline& line = known.polylines()[0];
    // One corner between two ends, hence 1 + 7 + 1 points. The line runs in the order of the
    // route, unlike that of StaticRouteComponent, which starts at the last waypoint.
    ASSERT_EQ(line.size(), 9u);
    expectNear(line.front(), {0, 2, 0, 4});
    expectNear(line.back(), {40, 10, 0, 4}); // no height for the third point

    // A route number past the table (as a host may send) has no heights.
    const StaticLineComponent unknown(route.get(), 99, 21, &client);
    expectNear(unknown.polylines()[0].front(), {0, 10, 0, 4});
    expectNear(unknown.polylines()[0].back(), {40, 10, 0, 4});
}

TEST_F(StaticLineComponentTest, TheBoxGrowsByEachPolylinesFirstHalfWidth)
{
    // The zeros in w are replaced by the half-width 4, and the box grows by that on x and z: 0 -
    // 4, 10 + 4 and 20 + 4. Height is treated apart: the points lie at 0, and the box reaches from
    // there up to 5.
    const std::vector<anim::Vector4> first = {{0, 0, 0, 0}, {10, 0, 20, 0}};
    StaticLineComponent line(first, 4.0f, 1);
    Visibility::Aabb box = line.bounds();
    EXPECT_EQ(box.min.x, -4.0f);
    EXPECT_EQ(box.min.z, -4.0f);
    EXPECT_EQ(box.max.x, 14.0f);
    EXPECT_EQ(box.max.z, 24.0f);
    EXPECT_EQ(box.min.y, 0.0f);
    EXPECT_EQ(box.max.y, 5.0f);

    // A second polyline of half-width 2: six in all on every side.
    struct TwoLines : StaticLineComponent {
        // The base constructor leaves the polylines empty, so the test can fill the protected
        // member itself. The second line lies inside the extent of the first, so it can change the
        // box only through its half-width.
        TwoLines() : StaticLineComponent(0)
        {
            m_polylines = {{{0, 0, 0, 4}, {10, 0, 20, 4}}, {{5, 0, 5, 2}, {6, 0, 6, 2}}};
        }
    };
    box = TwoLines().bounds();
    // The half-widths add up instead of the larger one winning: 4 + 2 = 6, giving 10 + 6 = 16 and
    // 20 + 6 = 26.
    EXPECT_EQ(box.min.x, -6.0f);
    EXPECT_EQ(box.min.z, -6.0f);
    EXPECT_EQ(box.max.x, 16.0f);
    EXPECT_EQ(box.max.z, 26.0f);
}

TEST_F(StaticLineComponentTest, AConvoysRouteRunsFromItsLastWaypointToTheConvoyAndFollowsIt)
{
    auto route = routeOf({{0, 0}, {20, 0}, {40, 0}, {40, 20}, {40, 40}});
    auto convoy = Core::makeRef<Database::Convoy>();
    startOn(convoy->mover(), route.get());
    // The mover stands on waypoint 0 and heads for waypoint 1, so four of the five waypoints are
    // still ahead.
    ASSERT_EQ(convoy->mover().routeIndex(), 1u);

    // The control points run backwards: waypoints 4, 3, 2 and 1, then the convoy itself. Five
    // control points have three corners between them, which makes 1 + 3 * 7 + 1 = 23 points, all
    // at height 0.5.
    auto line = Core::makeRef<StaticRouteComponent>(30, convoy.get(), &client);
    EXPECT_EQ(line->row(), 3u);
    EXPECT_EQ(line->ownerValue(), 30u);
    ASSERT_EQ(line->polylines().size(), 1u);
    {
        const Polyline& points = line->polylines()[0];
        // The last waypoint, three rounded corners, the convoy (half-width 0).
        ASSERT_EQ(points.size(), 23u);
        expectNear(points.front(), {40, 0.5f, 40, 4});
        expectNear(points.back(), {0, 0.5f, 0, 0});
    }
    Components::Object* object = attach(*line, 31);

    // A step on: four waypoints left, the line is cut to 22 points and its end follows the convoy.
    convoy->mover().advance();
    tick();
    {
        const Polyline& points = line->polylines()[0];
        ASSERT_EQ(points.size(), 22u);
        // A freshly built line tapers to half-width 0 at the convoy; once updated, its end has the
        // full 4.
        expectNear(points.back(), {5, 0.5f, 0, 4});
    }
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{object->id()}));

    // Past the second waypoint: three left, cut to 18.
    for (int i = 0; i < 4; ++i) {
        convoy->mover().advance();
    }
    // Five steps have been taken, but the convoy stands at 20 and not at 25: four of them cover
    // the leg, and one goes into turning to the next waypoint.
    ASSERT_EQ(convoy->mover().routeIndex(), 2u);
    tick();
    {
        const Polyline& points = line->polylines()[0];
        ASSERT_EQ(points.size(), 18u);
        expectNear(points.back(), {20, 0.5f, 0, 4});
        expectNear(points.front(), {40, 0.5f, 40, 4});
    }
    EXPECT_EQ(changed.size(), 2u);

    // Other messages leave it alone.
    registry->queue()->post(*Core::makeRef<Client::ObjectMessage>(5, Client::ObjectMessage::kRemoved));
    registry->queue()->dispatchAll();
    EXPECT_EQ(changed.size(), 2u);
    // The object still has the line as an interface, so the registry is emptied while the line,
    // the convoy and the route are alive.
    registry->clear();
}

TEST_F(StaticLineComponentTest, ACartTrainsRouteTakesItsLandRoutesHeights)
{
    auto route = routeOf({{0, 0}, {10, 0}, {20, 0}});
    // The route stands at index 1, and its heights at the same index of routeValues. setValueAA(1)
    // below is what ties the train to both.
    rules->landRoutes.routes = {routeOf({{20, 0}, {0, 0}}), route};
    rules->landRoutes.routeValues = {{}, {1.0f, 2.0f, 3.0f}};
    auto trek = Core::makeRef<Database::Trek>();
    startOn(trek->mover(), route.get());
    trek->setValueAA(1);

    auto line = Core::makeRef<StaticRouteComponent>(40, trek.get(), &client);
    EXPECT_EQ(line->lookAheadCount(), 0u) << "no destination";
    ASSERT_EQ(line->polylines().size(), 1u);
    {
        const Polyline& points = line->polylines()[0];
        // Two waypoints ahead plus the train give three control points with one corner, so nine
        // points.
        ASSERT_EQ(points.size(), 9u);
        expectNear(points.front(), {20, 3, 0, 4});
        // At the start of the leg from the first waypoint (height 1) to the second (2).
        expectNear(points.back(), {0, 1, 0, 0});
    }
    attach(*line, 41);
    // Halfway along that leg the train stands at height 1.5.
    trek->mover().advance();
    tick();
    // The height is interpolated along the leg: 5 of 10 units between heights 1 and 2 gives 1 +
    // 0.5 * 1 = 1.5.
    expectNear(line->polylines()[0].back(), {5, 1.5f, 0, 4});

    // A land-route number the static data does not have gives no heights.
    trek->setValueAA(77);
    auto unknown = Core::makeRef<StaticRouteComponent>(42, trek.get(), &client);
    expectNear(unknown->polylines()[0].front(), {20, 0.5f, 0, 4});
    registry->clear();
}

// lookAheadPoints is called directly with tables, graph and train. The train therefore needs no
// mover on a route, only its land-route number and its destination.
TEST_F(StaticLineComponentTest, ACartTrainLooksAheadOverTheLandRoutesToItsDestination)
{
    TestSupport::SeaMapWorld world(TestSupport::SeaMapWorld::openSea(16, 16), 4);
    std::vector<Database::Town*> towns;
    for (std::uint16_t i = 0; i < 4; ++i) {
        towns.push_back(&world.addTown({static_cast<std::uint16_t>(i * 3), 1}));
    }
    // Countryway k joins towns k and k + 1: route 2k runs forward, 2k + 1 back.
    Shared::LandRouteData& land = world.tables().landRoutes;
    Database::TownSiteSet open;
    const std::vector<std::vector<Database::SeaMapCell>> ways = {
        {{0, 1}, {3, 1}}, {{3, 1}, {3, 5}, {6, 1}}, {{6, 1}, {9, 1}}};
    for (std::uint8_t k = 0; k < ways.size(); ++k) {
        Shared::CountrywayEntry way;
        way.townA = k;
        way.townB = static_cast<std::uint8_t>(k + 1);
        land.countryways.push_back(way);
        land.routes.push_back(routeOf(ways[k]));
        land.routes.push_back(routeOf({ways[k].rbegin(), ways[k].rend()}));
        // The set passed to rebuild holds countryway indices: k here marks the way between towns k
        // and k + 1 as usable.
        open.setUnchecked(k);
    }
    // Only route 2, the way from town 1 to town 2, has heights. Route 4, from town 2 to town 3,
    // lies past the end of this table.
    land.routeValues = {{}, {}, {7.0f, 8.0f, 9.0f}};
    Shared::LandRouteGraph graph(world.tables());
    graph.attach(world.world.get());
    graph.rebuild(open);

    // On the way from town 0 to town 1, bound for town 3: the ways from 1 to 2 and from 2 to 3.
    auto trek = Core::makeRef<Database::Trek>();
    trek->setValueAA(0);
    trek->setRecordX(towns[3]);
    // Route 2 gives three points at 7, 8 and 9, and route 4 two points at the fallback 0.5. The
    // points are not rounded, and town 2 at (6, 1) appears twice, as the end of one way and the
    // start of the next.
    EXPECT_EQ(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek),
              (std::vector<anim::Vector4>{
                  {3, 7, 1, 4}, {3, 8, 5, 4}, {6, 9, 1, 4}, {6, 0.5f, 1, 4}, {9, 0.5f, 1, 4}}));

    // Bound for the town its land route ends at, without a destination, or on a land route the
    // static data does not have: nothing further.
    trek->setRecordX(towns[1]);
    EXPECT_TRUE(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek).empty());
    trek->setRecordX(nullptr);
    EXPECT_TRUE(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek).empty());
    trek->setRecordX(towns[3]);
    trek->setValueAA(99);
    EXPECT_TRUE(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek).empty());

    // Where the graph knows no way on, the look-ahead ends.
    open = {};
    open.setUnchecked(0);
    open.setUnchecked(1);
    graph.rebuild(open);
    trek->setValueAA(0);
    EXPECT_TRUE(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek).empty());
    trek->setRecordX(towns[2]);
    EXPECT_EQ(StaticRouteComponent::lookAheadPoints(world.tables(), graph, *trek).size(), 3u);
}

// With a null client the component makes no polyline, and a timer message then neither builds one
// nor reports a change.
TEST_F(StaticLineComponentTest, WithoutAClientARouteHasNoLine)
{
    auto route = routeOf({{0, 0}, {20, 0}, {40, 0}});
    auto convoy = Core::makeRef<Database::Convoy>();
    startOn(convoy->mover(), route.get());
    auto line = Core::makeRef<StaticRouteComponent>(50, convoy.get(), nullptr);
    EXPECT_TRUE(line->polylines().empty());
    attach(*line, 51);
    tick();
    EXPECT_TRUE(line->polylines().empty());
    EXPECT_TRUE(changed.empty());
    registry->clear();
}

} // namespace
