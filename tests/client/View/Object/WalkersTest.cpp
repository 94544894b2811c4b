// The walkers of town life on hand-laid roads: routes, market visits, dogs, rats, pigs and the
// rat catcher's trail.
#include "client/View/Helper/StreetState.h"
#include "client/View/Object/Protagonist.h"
#include "client/View/Object/Supernumerary.h"
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadJunction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using Client::CitizenBase;
using Client::Customer;
using Client::Follower;
using Client::Pig;
using Client::Protagonist;
using Client::Rat;
using Client::RatCatcher;
using Database::Vector2;

// Steps the walkers of town life by hand over small layouts and reads their fields after each
// step. Protagonist, Customer and Follower are moved by step(), the first two over a list of
// points of their own. Rats, pigs and the rat catcher go by a town's roads: advance() tells when a
// target is reached, and waypoint() then picks the next one from a StreetContext of town, junction
// weights, generator and tick count. The weights link them, as the rat catcher writes the trail
// there that rats react to. The last tests cover the street's mode and the growth of the weight
// table.
float distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
// The map's y is the walker's z; position.y takes no part in the comparisons.
Vector2 at(const CitizenBase& walker) { return {walker.position.x, walker.position.z}; }

// setRoute puts the walker on the last point and marks it as moved. It then walks the list
// backwards, and step() returns true on the call after the one that reached the first point.
TEST(ProtagonistTest, AWalkerWalksItsRouteFromTheLastPointToTheFirst)
{
    Client::setStreetWidth(3.0f);
    Protagonist walker;
    walker.speed = 2.5f;
    walker.setRoute(0.5f, {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(at(walker).x, 10.0f);
    EXPECT_EQ(at(walker).y, 10.0f);
    EXPECT_EQ(walker.moved, 1);
    std::array<float, 2> destination{};
    ASSERT_TRUE(walker.destination(destination));
    EXPECT_EQ(destination, (std::array<float, 2>{0.0f, 0.0f}));
    // Heading atan2(dx, dz) + pi of the way down to (10, 0).
    EXPECT_NEAR(walker.heading, std::atan2(0.0f, -1.0f) + 3.14159265f, 1e-6f);

    struct Expected {
        int steps;
        Vector2 position;
    };
    int done = 0;
    // Each entry counts steps since the entry before: 2 x 2.5 leads to (10, 5), 2 more to the
    // corner, 1 to (7.5, 0) and 3 more to the end.
    for (const Expected& e : {Expected{2, {10, 5}}, Expected{2, {10, 0}}, Expected{1, {7.5f, 0}}, Expected{3, {0, 0}}}) {
        for (; done < e.steps; ++done) {
            ASSERT_FALSE(walker.step());
        }
        done = 0;
        EXPECT_NEAR(at(walker).x, e.position.x, 1e-5f);
        EXPECT_NEAR(at(walker).y, e.position.y, 1e-5f);
    }
    EXPECT_TRUE(walker.step());
    EXPECT_EQ(walker.kind, CitizenBase::kFinished);
}

// The fraction u places the walker across the street: with width 4, u = 1 moves the inner point to
// (10, -3) and u = 0 to (10, 3), while 0.5 keeps it in the middle.
TEST(ProtagonistTest, TheInnerPointsLieOffTheStreetsMiddleByTheFraction)
{
    Client::setStreetWidth(4.0f);
    struct Case {
        float u;
        float offset; // (u - 0.5) x 4 x 1.5, to the right of the way
    };
    for (const Case& each : {Case{0.5f, 0.0f}, Case{1.0f, 3.0f}, Case{0.0f, -3.0f}}) {
        SCOPED_TRACE(each.u);
        Protagonist walker;
        walker.setRoute(each.u, {{0, 0}, {10, 0}, {20, 0}});
        ASSERT_EQ(walker.route().size(), 3u);
        EXPECT_EQ(walker.route()[0].x, 0.0f) << "the ends stay";
        EXPECT_EQ(walker.route()[2].x, 20.0f);
        EXPECT_NEAR(walker.route()[1].x, 10.0f, 1e-6f);
        EXPECT_NEAR(walker.route()[1].y, -each.offset, 1e-6f);
    }
    // Two equal neighbours give no direction to shift across: the point stays.
    Protagonist loop;
    loop.setRoute(1.0f, {{0, 0}, {5, 5}, {0, 0}});
    EXPECT_EQ(loop.route()[1].x, 5.0f);
    // The width is one setting for all walkers, so it is put back for the tests that follow.
    Client::setStreetWidth(3.0f);
}

// The walker starts at (30, 0), the last point listed. Turning back makes that point the
// destination and leaves the walker where it is, at x = 27, so one step of 3 brings it back and
// the next one ends the walk.
TEST(ProtagonistTest, TurningBackLeadsToTheRoutesStart)
{
    Protagonist walker;
    walker.speed = 3.0f;
    walker.setRoute(0.5f, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    ASSERT_FALSE(walker.step()); // at (27, 0), on the way to (20, 0)
    walker.turnBack();
    std::array<float, 2> destination{};
    ASSERT_TRUE(walker.destination(destination));
    EXPECT_EQ(destination[0], 30.0f);
    EXPECT_NEAR(at(walker).x, 27.0f, 1e-5f);
    ASSERT_FALSE(walker.step());
    EXPECT_NEAR(at(walker).x, 30.0f, 1e-5f);
    EXPECT_TRUE(walker.step());
}

TEST(CustomerTest, ACustomerStandsSixtyTicksAtItsStallThenArrives)
{
    Customer customer;
    customer.speed = 10.0f;
    customer.visits = 3;
    // The new leg uses up one visit, 3 becoming 2, and puts the customer at (10, 0), one step from
    // the end.
    customer.setLeg(2, 1, {{0, 0}, {10, 0}});
    EXPECT_EQ(customer.state, Customer::kVisiting);
    EXPECT_EQ(customer.visits, 2);
    EXPECT_FALSE(customer.step()); // at the stall
    // Reaching the end and starting the pause are two separate steps.
    EXPECT_FALSE(customer.step()); // past it: the pause begins
    ASSERT_EQ(customer.pause, Customer::kStallPause);
    int standing = 0;
    // step() stays false through the pause; the limit of 100 ends the loop if it never finishes.
    while (!customer.step()) {
        ++standing;
        ASSERT_LE(standing, 100);
    }
    EXPECT_EQ(standing, 60);

    // The way home ends as soon as it is walked: no pause at its end.
    customer.speed = 5.0f;
    customer.setHomeRoute({{0, 0}, {5, 0}});
    EXPECT_EQ(customer.stall, Customer::kNoStall);
    EXPECT_EQ(customer.state, Customer::kGoingHome);
    // One step of 5 covers the whole way, and the next reports the end, where a visit would have
    // begun its pause.
    EXPECT_FALSE(customer.step());
    EXPECT_TRUE(customer.step());
}

TEST(FollowerTest, ADogTrotsBehindItsLeaderAndGoesWhenTheLeaderIsGone)
{
    auto leader = Core::makeRef<Protagonist>();
    leader->setRoute(0.5f, {{0, 0}, {100, 0}});
    auto dog = Core::makeRef<Follower>(leader.get());
    EXPECT_EQ(dog->kind, CitizenBase::kDog);
    EXPECT_EQ(at(*dog).x, 100.0f) << "it starts where its leader stands";
    dog->speed = 1.5f;
    leader->speed = 1.0f;
    // The leader moves first in each round, so the dog reacts to where he is now. It is faster,
    // 1.5 against 1, and would run past him if it did not hold back.
    for (int i = 0; i < 10; ++i) {
        leader->step();
        EXPECT_FALSE(dog->step());
    }
    // The dog caught up to within its distance, and no closer.
    EXPECT_NEAR(distance(at(*dog), at(*leader)), 2.0f, 1.0f);
    EXPECT_GE(distance(at(*dog), at(*leader)), 0.5f);
    // With its leader gone the dog has nobody to follow and finishes at its next step.
    leader.reset();
    EXPECT_TRUE(dog->step());
}

// Roads laid by hand in a town, with the junction weights, a seeded generator and the tick count.
class StreetTest : public ::testing::Test {
protected:
    // The weights are bound to the town, so they are cleared before the town is taken apart.
    ~StreetTest() override
    {
        weights.clearJunctionWeights();
        Database::takeApart(town.get());
    }

    // Lays a road and returns its id. Roads with an end at the same point meet in one junction
    // there, which is how the tests connect them.
    std::uint16_t road(std::uint32_t type, std::initializer_list<Vector2> points)
    {
        return town->map.roads().addSegment(type, std::vector<Vector2>(points));
    }
    const Database::RoadSegment& segment(std::uint16_t id) const { return *town->map.roads().segment(id); }
    // Binds the weights at the first call, so lay the roads before it; a road added later needs
    // extendJunctionWeights(). Weights and generator are passed by address and shared by the
    // contexts of a test, so a change to the table is seen through a context already made.
    Client::StreetContext context()
    {
        if (!weights.bound()) {
            weights.bindJunctionWeights(town.get());
        }
        return {town.get(), &weights, &random, ticks};
    }
    // Puts a building beside a road and notes the road's id and the place along it. The vector
    // keeps the record alive for the test.
    Database::Building& building(float x, float y, std::uint16_t onRoad, std::uint16_t edge)
    {
        auto record = Core::makeRef<Database::Building>();
        record->plot.setFromPoseDefault(Database::Pose{x, y, 0.0f});
        record->town = town;
        record->road = static_cast<std::int16_t>(onRoad);
        record->sect = static_cast<std::int16_t>(edge);
        record->setOnStreet(true);
        buildings.push_back(record);
        return *record;
    }

    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    std::vector<Core::RefPtr<Database::Building>> buildings;
    Client::JunctionWeights weights;
    // A fixed seed, so each run makes the same choices.
    Core::MT19937 random{5489};
    std::uint32_t ticks = 0;
};

TEST_F(StreetTest, TheRatCatcherPrefersGateRoadsAndNeverTurnsBackIntoHis)
{
    // Negative values, as 0 and above are indices into others.
    enum Pick : int { kFails = -2, kOwn = -1 };
    struct Case {
        const char* what;
        std::uint32_t own;
        std::vector<std::uint32_t> others;
        std::uint32_t ticks;
        int chosen; // index into others, kOwn or kFails
    };
    // A road type ranks by the kind of street: 18 goes before 6, 2 before 6, and 5 is not taken
    // from a market street. Between two equal streets the tick count decides: 4 picks the second,
    // 0 and 2 leave the first.
    const std::vector<Case> cases = {
        {"a gate road before a street", 6, {6, 18}, 0, 1},
        {"the main street before an alley", 6, {6, 2}, 0, 1},
        {"equal streets, tick bit clear: the first", 6, {6, 6}, 0, 0},
        {"equal streets, the tick bit of the second", 6, {6, 6}, 4, 1},
        {"equal streets, another tick bit", 6, {6, 6}, 2, 0},
        {"out of a gate road into the street", 18, {5}, 0, 0},
        {"the end of a gate road", 18, {}, 0, kFails},
        {"the dead end of a street: back along it", 6, {}, 0, kOwn},
        {"the dead end of a market street", 12, {}, 0, kOwn},
        {"a market street before a wall road", 12, {5}, 0, kOwn},
        {"the dead end of a gate piece", 7, {}, 0, kFails},
        {"freed roads are passed over", 6, {21}, 0, kOwn},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Roads and weights are cleared together, since the table belongs to the junctions of the
        // case before; context() binds it again once the new roads lie.
        town->map.roads().clear();
        weights.clearJunctionWeights();
        // The road ends at (0, 0), its junction B. The catcher is set at its last point, index 2,
        // going forward, so he has just arrived there.
        const std::uint16_t own = road(each.own, {{-20, 0}, {-10, 0}, {0, 0}});
        std::vector<std::uint16_t> others;
        for (std::size_t i = 0; i < each.others.size(); ++i) {
            // Each road leaves the junction towards another y, 10 and then 20, so they share their
            // start and nothing else.
            const float y = 10.0f * static_cast<float>(i + 1);
            others.push_back(road(each.others[i], {{0, 0}, {10, y}, {20, y}}));
        }
        ticks = each.ticks;
        RatCatcher catcher;
        catcher.speed = 1.0f;
        catcher.segment = own;
        catcher.point = 2;
        catcher.forward = 1;
        catcher.position = {0, 0, 0, 0};
        Client::StreetContext street = context();
        // True means that he has no way on and is finished; there is no choice to check then.
        const bool done = catcher.waypoint(street);
        ASSERT_EQ(done, each.chosen == kFails);
        if (done) {
            continue;
        }
        const std::uint16_t expected = each.chosen == kOwn ? own : others[static_cast<std::size_t>(each.chosen)];
        EXPECT_EQ(catcher.segment, expected);
        // Turning back flips the direction on his own road and keeps the point. A new road was
        // laid from this junction outwards, so he goes forward on it, to the point after the
        // shared one.
        EXPECT_EQ(catcher.forward, each.chosen == kOwn ? 0 : 1);
        EXPECT_EQ(catcher.point, each.chosen == kOwn ? 2 : 1);

        // The trail: at this junction only the slot taken keeps a weight; at the far ends of the
        // roads not taken, only the slot leading back here.
        const Database::TownMap& roads = town->map.roads();
        const std::uint16_t j = segment(own).junctionB();
        const auto& entry = weights.entries()[j];
        for (std::size_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(entry[slot], roads.junction(j)->segment(slot) == expected ? 64 : 0) << slot;
        }
        for (const std::uint16_t id : others) {
            // The road taken is covered by the check above, and a freed road, of type 21 or more,
            // gets no trail at its far end.
            if (id == expected || segment(id).type() >= 21) {
                continue;
            }
            const std::uint16_t far = segment(id).junctionB();
            for (std::size_t slot = 0; slot < 4; ++slot) {
                EXPECT_EQ(weights.entries()[far][slot], roads.junction(far)->segment(slot) == id ? 64 : 0);
            }
        }
    }
}

TEST_F(StreetTest, RatsKeepToTheirBuildingsRoadUntilTheRatCatcherPassed)
{
    Client::setStreetWidth(3.0f);
    // The roads added at both ends give the rat ways to leave, so keeping to the lane is its own
    // doing.
    const std::uint16_t lane = road(6, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    road(6, {{30, 0}, {30, 30}});
    road(6, {{0, 0}, {0, -30}});
    Rat rat;
    rat.speed = 0.5f;
    // Edge 1 makes point 1 of the lane, (10, 0), the first thing it heads for.
    rat.place(building(14, 6, lane, 1));
    EXPECT_EQ(rat.target.x, 10.0f);
    Client::StreetContext street = context();
    for (int i = 0; i < 600; ++i) {
        // waypoint() is due when advance() reports the target reached, and not on the steps
        // between.
        if (rat.advance()) {
            ASSERT_FALSE(rat.waypoint(street));
        }
        ASSERT_EQ(rat.onStreet, 0);
        ASSERT_EQ(rat.segment, lane);
        // It hops about the road's points, at most 1.5 street widths off in each direction.
        ASSERT_LT(std::abs(rat.target.y), 4.5f + 1e-4f);
        ASSERT_GE(rat.target.x, -4.5f - 1e-4f);
        ASSERT_LE(rat.target.x, 34.5f + 1e-4f);
    }
    // The rat catcher zeroed the junction at the road's start: the rat takes to the street.
    weights.entries()[segment(lane).junctionA()] = {0, 0, 0, 0};
    bool onStreet = false;
    // The rat need not notice the trail at its first waypoint, so it gets up to 600 steps.
    for (int i = 0; i < 600 && !onStreet; ++i) {
        if (rat.advance()) {
            rat.waypoint(street);
        }
        onStreet = rat.onStreet == 1;
    }
    EXPECT_TRUE(onStreet);
    // The lane was laid from that junction, so going back along its points leads there.
    EXPECT_EQ(rat.forward, 0) << "towards the junction he passed";
}

TEST_F(StreetTest, ARatWithoutSideOffsetWalksOverTheRoadsPoints)
{
    const std::uint16_t lane = road(6, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    const std::uint16_t bend = road(5, {{30, 0}, {30, 15}, {30, 30}});
    // The points of both roads, as the rat may pass from the lane to the bend. Without a side
    // offset each target it reaches has to be one of them.
    std::vector<Vector2> points = segment(lane).points();
    points.insert(points.end(), segment(bend).points().begin(), segment(bend).points().end());
    Rat rat;
    rat.speed = 0.7f;
    // Set up by hand instead of through place(), which would start it at a building and off the
    // street.
    rat.onStreet = 1;
    rat.lateral = 0.0f;
    rat.segment = lane;
    rat.point = 0;
    rat.forward = 1;
    // An index that none of these short roads has, so the rat does not stop at a point.
    rat.stopPoint = 0xFFFF;
    rat.position = {0, 0, 0, 0};
    // The first target is where it already stands, so waypoint() soon chooses the real way.
    rat.headFor({0, 0}, true);
    Client::StreetContext street = context();
    int reached = 0;
    for (int i = 0; i < 400; ++i) {
        if (!rat.advance()) {
            continue;
        }
        ++reached;
        bool onAPoint = false;
        for (const Vector2 p : points) {
            onAPoint = onAPoint || distance(p, at(rat)) < 1e-4f;
        }
        ASSERT_TRUE(onAPoint) << at(rat).x << ", " << at(rat).y;
        ASSERT_FALSE(rat.waypoint(street));
    }
    // Guards against a rat that hardly moves and so passes the check on its points by default.
    EXPECT_GT(reached, 6);
}

TEST_F(StreetTest, PigsRestAfterEverySecondWaypointAndKeepToTheAlleys)
{
    // At (20, 0) the market street meets a wall road and an alley, and the alley leads on to a
    // yard. Once off the market, a pig has to stay on the last two.
    const std::uint16_t market = road(12, {{0, 0}, {10, 0}, {20, 0}});
    road(5, {{20, 0}, {40, 0}});
    const std::uint16_t alley = road(6, {{20, 0}, {20, 10}, {20, 20}});
    const std::uint16_t yard = road(11, {{20, 20}, {30, 20}});
    Pig pig;
    pig.speed = 1.0f;
    pig.place(town->map.roads(), market, 1, 0);
    EXPECT_EQ(pig.segment, market);
    Client::StreetContext street = context();
    int waypoints = 0;
    bool left = false;
    int rests = 0;
    for (int i = 0; i < 20000; ++i) {
        if (!pig.advance()) {
            continue;
        }
        // Read before the call, as waypoint() switches between resting and going on.
        const std::uint8_t before = pig.resting;
        pig.waypoint(street);
        ++waypoints;
        if (before == 0) {
            ++rests;
            ASSERT_GE(pig.pause, 100);
            ASSERT_LE(pig.pause, 349);
        } else {
            ASSERT_EQ(pig.pause, 0);
        }
        // The first waypoint brings a rest, then every other one: after 1, 2 and 3 waypoints there
        // have been 1, 1 and 2 rests.
        ASSERT_EQ(rests, (waypoints + 1) / 2) << "a rest at every second waypoint";
        // Stays true once set, so a return to the market street fails the check below.
        left = left || pig.segment != market;
        if (left) {
            ASSERT_TRUE(pig.segment == alley || pig.segment == yard) << pig.segment;
        }
    }
    EXPECT_TRUE(left);
    EXPECT_GT(rests, 10);
}

// update() returns true when the mode has changed since the last call. A siege goes before the
// flags of the status word, and without a bound town there is no mode to report.
TEST(StreetStateTest, TheModeFollowsTheSiegeAndTheStatus)
{
    auto town = Core::makeRef<Database::Town>();
    Client::StreetState state;
    EXPECT_FALSE(state.update(true)) << "unbound";
    EXPECT_EQ(state.mode(), Client::StreetState::kUnbound);

    town->townBattle = Core::makeRef<Database::TownBattle>();
    // Bit 0x4 alone is the rat plague; it is set during the siege already but stays hidden behind
    // it.
    town->status.flagWord = 0x4;
    state.bind(town.get());
    EXPECT_TRUE(state.update(true));
    EXPECT_EQ(state.mode(), Client::StreetState::kSiege);
    EXPECT_FALSE(state.update(false));

    // The siege ends during the rat plague: reported once.
    town->townBattle = nullptr;
    EXPECT_TRUE(state.update(false));
    EXPECT_EQ(state.mode(), Client::StreetState::kRats);
    EXPECT_FALSE(state.update(false));
    // 0x6 adds bit 0x2 to the rats' 0x4, and the plague goes before the rats.
    town->status.flagWord = 0x6;
    EXPECT_TRUE(state.update(false));
    EXPECT_EQ(state.mode(), Client::StreetState::kPlague);
    // After a reset the state is unbound again, so the flags still set in the town no longer
    // count.
    state.reset();
    EXPECT_FALSE(state.update(false));
    Database::takeApart(town.get());
}

TEST_F(StreetTest, JunctionWeightsGrowWithTheMapAndKeepTheirTrail)
{
    // Twenty roads that touch nowhere, each with two junctions of its own, make 40.
    for (int i = 0; i < 20; ++i) {
        const float y = 10.0f * static_cast<float>(i);
        road(6, {{0, y}, {5, y}});
    }
    ASSERT_EQ(town->map.roads().junctionCount(), 40u);
    weights.bindJunctionWeights(town.get());
    EXPECT_EQ(weights.state(), Client::JunctionWeights::kBound);
    for (std::size_t j = 0; j < 40; ++j) {
        // Each entry gets its own number, so one that was moved or overwritten while growing would
        // show.
        weights.entries()[j] = {static_cast<std::uint16_t>(j), 1, 2, 3};
    }
    road(6, {{100, 0}, {105, 0}});
    weights.extendJunctionWeights();
    ASSERT_EQ(weights.entries().size(), 42u);
    for (std::size_t j = 0; j < 40; ++j) {
        EXPECT_EQ(weights.entries()[j], (Client::JunctionWeights::Entry{static_cast<std::uint16_t>(j), 1, 2, 3}));
    }
    // The new road's two junctions start with 0xFFFF in each slot, which tells them from the 64
    // and 0 of a trail.
    for (std::size_t j = 40; j < 42; ++j) {
        EXPECT_EQ(weights.entries()[j], (Client::JunctionWeights::Entry{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    }
    weights.clearJunctionWeights();
    EXPECT_FALSE(weights.bound());
    EXPECT_EQ(weights.state(), Client::JunctionWeights::kReset);
    EXPECT_TRUE(weights.entries().empty());
    // The map still has its 42 junctions, but after clearing the table is bound to no town and
    // must stay empty.
    weights.extendJunctionWeights();
    EXPECT_TRUE(weights.entries().empty()) << "an unbound table does not grow";
}

} // namespace
