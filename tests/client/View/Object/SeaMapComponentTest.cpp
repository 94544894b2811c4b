// The sea map's convoys and cart trains between the simulation steps: the follower's blend of the
// last two samples, the components that take the samples from the movers' sea-map entries and
// the heights of the cart trains' land routes.
#include "ObjectFixture.h"

#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/ConvoyComponent.h"
#include "client/View/Object/PathFollower.h"
#include "client/View/Object/TrekComponent.h"
#include "components/Messages.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Client::PathFollower;
using Database::SeaMapCell;

// Checks motion in stages. Hand-made samples go straight into a PathFollower first; then convoy
// and trek components receive simulation steps, at which they push the mover's place into their
// follower, and timer messages, at which they write the blended pose to their object. The fixtures
// set a client clock and a static speed factor on the movers, so set-up and tear-down depend on
// their order. The last tests put a trek on small land routes and check the height worked out from
// the leg it is on.
constexpr float kPi = std::numbers::pi_v<float>;

anim::Vector4 at(const anim::Transform& transform) { return transform.translation(); }

// The heading a transform turns by about the vertical axis: its x axis is (cos h, 0, -sin h).
float headingOf(const anim::Transform& transform) { return std::atan2(-transform.axis(0).z, transform.axis(0).x); }

TEST(PathFollowerTest, TheFollowerBlendsFromTheEarlierSampleToTheLaterOneOverAStep)
{
    PathFollower follower;
    EXPECT_FALSE(follower.sample(10.0f, 1.0f).has_value()) << "nothing before the first sample";

    // After the null come heading, time, position and duration. With no earlier sample there is
    // nothing to blend, so the query at 10.2 gives this position exactly.
    follower.push(nullptr, 3.0f, 10.0f, {1.0f, 2.0f, 3.0f, 0.0f}, 0.5f);
    const auto still = follower.sample(10.2f, 1.0f);
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(at(still->transform).x, 1.0f) << "the first sample only stands";
    EXPECT_FLOAT_EQ(still->heading, 3.0f);

    follower.push(nullptr, -3.0f, 10.5f, {5.0f, 2.0f, 3.0f, 0.0f}, 0.5f);
    EXPECT_EQ(follower.startTime(), 10.5f) << "the step starts where the last one ended";
    EXPECT_EQ(follower.endTime(), 11.0f);
    struct Case {
        float time;
        float x;
        float heading; // up to whole turns
    };
    // At 10.75 the weight g is (11.0 - 10.75) / 0.5 = 0.5, so x is 0.5 * 1 + 0.5 * 5 = 3. The
    // heading turns from 3 to -3 the short way: the difference of -6 wraps to 0.2832, half of that
    // is 0.1416, and 3 + 0.1416 is pi.
    const Case cases[] = {
        {10.5f, 1.0f, 3.0f},    // g = 1: the earlier sample
        {10.75f, 3.0f, kPi},    // halfway, turning through pi, not through 0
        {11.0f, 5.0f, -3.0f},   // g = 0: the later sample
        {12.0f, 5.0f, -3.0f},   // past the end it stays
        {10.0f, 1.0f, 3.0f},    // before the start it waits
    };
    for (const Case& c : cases) {
        const auto sample = follower.sample(c.time, 1.0f);
        ASSERT_TRUE(sample.has_value()) << c.time;
        EXPECT_FLOAT_EQ(at(sample->transform).x, c.x) << c.time;
        EXPECT_FLOAT_EQ(at(sample->transform).y, 2.0f) << c.time;
        // Cosine and sine are compared instead of the angle, because the end may come out as
        // 3.2832 as well as -3: both are the same direction.
        EXPECT_NEAR(std::cos(sample->heading), std::cos(c.heading), 1e-5f) << c.time;
        EXPECT_NEAR(std::sin(sample->heading), std::sin(c.heading), 1e-5f) << c.time;
        EXPECT_NEAR(std::cos(headingOf(sample->transform)), std::cos(c.heading), 1e-5f) << c.time;
    }
    const auto scaled = follower.sample(11.0f, 2.0f);
    ASSERT_TRUE(scaled.has_value());
    EXPECT_FLOAT_EQ(anim::length3(scaled->transform.axis(0)), 2.0f);
}

TEST(PathFollowerTest, AFirstSampleAtTimeZeroYieldsNothing)
{
    PathFollower follower;
    // The query at 0.25 lies inside the half-second step, so the empty result is due to the
    // sample's time of zero and not to a query out of range.
    follower.push(nullptr, 0.0f, 0.0f, {}, 0.5f);
    EXPECT_FALSE(follower.sample(0.25f, 1.0f).has_value());
}

TEST(PathFollowerTest, WrapAngleBringsAnAngleIntoHalfATurnEitherWay)
{
    EXPECT_NEAR(Client::wrapAngle(7.0f), 7.0f - 2.0f * kPi, 1e-6f);
    EXPECT_NEAR(Client::wrapAngle(7.0f), 0.7168f, 1e-4f);
    EXPECT_NEAR(Client::wrapAngle(-7.0f), -0.7168f, 1e-4f);
    EXPECT_EQ(Client::wrapAngle(3.0f), 3.0f);
    EXPECT_NEAR(Client::wrapAngle(20.0f), 20.0f - 6.0f * kPi, 1e-5f);
    // A heading far out of range (a host's record may hold one) still ends in range.
    const float far = Client::wrapAngle(1.0e30f);
    // At 1e30 neighbouring floats lie farther apart than a whole turn, so taking off one turn at a
    // time would never change the value. The angle itself carries no meaning any more, hence the
    // check of its range alone.
    EXPECT_LE(std::fabs(far), kPi);
}

class SeaMapComponentTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        object = registry->create(0x100);
        // The client's clock at the normal speed gives the step's duration; a cell a step.
        Shared::TimeInfo time;
        time.frequency = 1000;
        parts->simulation.timer()->update(time, false);
        // The factor is static and outlives the test, so the old value is kept before it is
        // overwritten; TearDown puts it back for the tests that follow.
        previousSpeedFactor = Database::Mover::speedFactor();
        // Times the speed of 10 that sail() sets, this has a size of 1, which is the one cell that
        // advance() covers.
        Database::Mover::setSpeedFactor(-0.1f);
    }
    void TearDown() override
    {
        for (const auto& convoy : convoys) {
            convoy->mover().stop();
        }
        convoys.clear(); // records live in the core's memory: gone before it
        Database::Mover::setSpeedFactor(previousSpeedFactor);
        ObjectFixture::TearDown();
    }

    // The list holds the reference that keeps the record alive until TearDown. It stores pointers,
    // so a returned Convoy& stays valid when later calls make the list grow.
    Database::Convoy& convoy(SeaMapCell cell)
    {
        auto made = Core::makeRef<Database::Convoy>();
        made->mover().setPosition(cell.x, cell.y, cell);
        convoys.push_back(made);
        return *made;
    }
    // Under way east along its row, seen.
    static void sail(Database::Mover& mover)
    {
        auto route = Core::makeRef<Database::Route>();
        // Fifty cells leave the convoy well short of the end after one advance. The sum is an int,
        // so the cast is needed for the braces to accept it as a 16-bit coordinate.
        route->points() = {mover.cell(), SeaMapCell{static_cast<std::uint16_t>(mover.cell().x + 50), mover.cell().y}};
        mover.setSpeed(10.0f);
        mover.setRoute(route.get(), false);
        Client::ClientSeaMap::setVisible(mover, true);
    }
    // Hands the message straight to the component, past any queue, so its effect is there on
    // return. The seconds are the time of the step, not its length.
    static void timeStep(Components::Component& component, float seconds)
    {
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        component.onMessage(*message);
    }
    float stepSeconds() { return parts->simulation.timer()->stepSeconds(); }

    std::vector<Core::RefPtr<Database::Convoy>> convoys;
    Components::Object* object = nullptr;
    float previousSpeedFactor = 0.0f;
};

TEST_F(SeaMapComponentTest, ConvoysAndTreksAreLogicKindsOneAndTwentyFourListeningToTheStepThenTheTimer)
{
    const auto ship = Core::makeRef<Client::ConvoyComponent>(&client, &convoy({1, 1}));
    const auto trek = Core::makeRef<Client::TrekComponent>(&client, Core::makeRef<Database::Trek>().get());
    EXPECT_EQ(ship->logicType(), 1);
    EXPECT_EQ(trek->logicType(), 24);
    EXPECT_EQ(std::string(ship->className()), "ConvoyComponent");
    EXPECT_EQ(std::string(trek->className()), "TrekComponent");
    EXPECT_EQ(std::string(ship->interfaceName()), "LogicInterface");
    for (Client::SeaMapComponent* component : {static_cast<Client::SeaMapComponent*>(ship.get()),
                                              static_cast<Client::SeaMapComponent*>(trek.get())}) {
        std::vector<std::uint32_t> ids;
        component->getSubscriptions(ids);
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{9481u, 259u}));
    }
}

TEST_F(SeaMapComponentTest, AMovingSeenConvoyIsSampledAtEachStepAndGlidesOnTheTimer)
{
    Database::Convoy& record = convoy({10, 20});
    sail(record.mover());
    const auto logic = Core::makeRef<Client::ConvoyComponent>(&client, &record);
    object->addInterface(logic.get());

    logic->place();
    EXPECT_EQ(at(object->transform()).x, 10.0f) << "placed where the entry stands, at sea height";
    EXPECT_EQ(at(object->transform()).y, 1.0f);
    EXPECT_EQ(at(object->transform()).z, 20.0f);
    // atan2 yields an angle within half a turn either way, so the mover's heading is brought into
    // the same range before the two are compared.
    EXPECT_NEAR(headingOf(object->transform()), Client::wrapAngle(record.mover().heading()), 1e-5f);

    ASSERT_GT(stepSeconds(), 0.0f);
    ASSERT_LT(stepSeconds(), 100.0f);
    // This step pushes x 10 at time 10. After advance() the second one pushes x 11 a step later,
    // and its blend lasts one more step, hence the end at 10 plus two steps.
    timeStep(*logic, 10.0f);
    record.mover().advance();
    timeStep(*logic, 10.0f + stepSeconds());
    EXPECT_EQ(logic->follower().nextPosition().x, 11.0f);
    EXPECT_EQ(logic->follower().nextPosition().y, 1.0f);
    EXPECT_EQ(logic->follower().endTime(), 10.0f + 2.0f * stepSeconds());

    object->setTransform(anim::Transform::identity());
    // Half of the second step is over, so x is 0.5 * 10 + 0.5 * 11 = 10.5. The transform was reset
    // just before, which proves that the timer message wrote it.
    logic->onMessage(Components::MsgTimer(10.0f + 1.5f * stepSeconds(), 0.0f));
    EXPECT_FLOAT_EQ(at(object->transform()).x, 10.5f) << "halfway through the second step";
    EXPECT_FLOAT_EQ(at(object->transform()).z, 20.0f);
}

TEST_F(SeaMapComponentTest, AStoppedOrUnseenConvoyOrOneWithoutAClientTakesNoSample)
{
    Database::Convoy& stopped = convoy({10, 20});
    Client::ClientSeaMap::setVisible(stopped.mover(), true);
    Database::Convoy& unseen = convoy({10, 20});
    sail(unseen.mover());
    Client::ClientSeaMap::setVisible(unseen.mover(), false);
    // This one is both under way and visible, so the null client below is the one thing that keeps
    // it from being sampled.
    Database::Convoy& lost = convoy({10, 20});
    sail(lost.mover());
    const auto a = Core::makeRef<Client::ConvoyComponent>(&client, &stopped);
    const auto b = Core::makeRef<Client::ConvoyComponent>(&client, &unseen);
    const auto c = Core::makeRef<Client::ConvoyComponent>(nullptr, &lost);
    object->addInterface(c.get());
    for (Client::ConvoyComponent* logic : {a.get(), b.get(), c.get()}) {
        timeStep(*logic, 10.0f);
        timeStep(*logic, 11.0f);
        // A start time of -1 marks a follower that has never been given a sample.
        EXPECT_EQ(logic->follower().startTime(), -1.0f);
    }
    object->setTransform(anim::Transform::identity());
    c->place();
    c->onMessage(Components::MsgTimer(10.5f, 0.0f));
    EXPECT_EQ(object->transform(), anim::Transform::identity()) << "without a client nothing moves";
}

class TrekHeightTest : public SeaMapComponentTest {
protected:
    void SetUp() override
    {
        SeaMapComponentTest::SetUp();
        // Land route 0 climbs from 1 to 3 and on to 5; route 1 lies at 7; route 2 has a point twice.
        const std::vector<std::vector<SeaMapCell>> points = {
            {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}}, {{0, 0}, {0, 0}, {5, 0}}};
        // One list per land route with one height per route point, in the same order as the points
        // above; the blend pairs them by index.
        rules->landRoutes.routeValues = {{1.0f, 3.0f, 5.0f}, {7.0f, 7.0f}, {2.0f, 4.0f, 6.0f}};
        for (const auto& list : points) {
            auto route = Core::makeRef<Database::Route>();
            route->points() = list;
            rules->landRoutes.routes.push_back(route);
        }
        trek = Core::makeRef<Database::Trek>();
    }
    void TearDown() override
    {
        // The trek is not in the convoy list, so it has to be stopped and released here, before
        // the base class takes the core down.
        trek->mover().stop();
        trek.reset();
        SeaMapComponentTest::TearDown();
    }
    // On land route n, at the position, heading for point index of the route.
    void travel(std::int32_t n, float x, float y, std::uint16_t index)
    {
        trek->setValueAA(n);
        Database::Mover& mover = trek->mover();
        mover.setPosition(0, 0, {0, 0});
        mover.setSpeed(10.0f);
        const auto& routes = rules->landRoutes.routes;
        // A number without a land route borrows the points of route 0. The mover then has a proper
        // leg to stand on, and the missing heights are the only difference.
        mover.setRoute(routes[static_cast<std::size_t>(n < 0 || n >= 3 ? 0 : n)].get(), false);
        // The body is empty because nextPoint() does the work; it returns false when it can go no
        // further, which ends the loop even if the index is never reached.
        while (mover.routeIndex() < index && mover.nextPoint()) {
        }
        mover.setPosition(x, y, {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    }

    Core::RefPtr<Database::Trek> trek;
};

TEST_F(TrekHeightTest, ATrainTakesTheHeightOfItsLandRouteBlendedAlongTheLeg)
{
    struct Case {
        const char* name;
        std::int32_t route;
        float x;
        float y;
        std::uint16_t index;
        float height;
    };
    // On the first leg x 4 of 10 gives 1 + 0.4 * (3 - 1) = 1.8; on the second y 5 of 10 gives 3 +
    // 0.5 * (5 - 3) = 4. The doubled point has no length to divide by and takes the height at its
    // start, 2. Without heights the result is 1, the height convoys have at sea.
    const Case cases[] = {
        {"along the first leg", 0, 4.0f, 0.0f, 1, 1.8f},
        {"up the second leg", 0, 10.0f, 5.0f, 2, 4.0f},
        {"a leg of no length takes its start", 2, 0.0f, 0.0f, 1, 2.0f},
        {"a route the static data lacks floats", 7, 4.0f, 0.0f, 1, 1.0f},
        {"no route floats", -1, 4.0f, 0.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        travel(c.route, c.x, c.y, c.index);
        const auto logic = Core::makeRef<Client::TrekComponent>(&client, trek.get());
        EXPECT_FLOAT_EQ(logic->currentHeight(), c.height) << c.name;
    }
}

TEST_F(TrekHeightTest, ATrainOnAnotherLandRouteTakesItsHeightsAtTheNextStep)
{
    travel(0, 4.0f, 0.0f, 1);
    const auto logic = Core::makeRef<Client::TrekComponent>(&client, trek.get());
    // The addresses are compared: heights() points into the rules' table and is no copy, so that
    // table must not be resized while a component uses it.
    ASSERT_EQ(logic->heights(), &rules->landRoutes.routeValues[0]);
    trek->setValueAA(1);
    EXPECT_EQ(logic->heights(), &rules->landRoutes.routeValues[0]) << "until the next step";
    timeStep(*logic, 10.0f);
    EXPECT_EQ(logic->landRoute(), 1);
    EXPECT_EQ(logic->heights(), &rules->landRoutes.routeValues[1]);
    EXPECT_FLOAT_EQ(logic->currentHeight(), 7.0f);
    trek->setValueAA(9);
    timeStep(*logic, 11.0f);
    EXPECT_EQ(logic->heights(), nullptr);
}

} // namespace
