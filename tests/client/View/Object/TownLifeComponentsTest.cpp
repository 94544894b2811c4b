// The bodies of town life and the cart trains in town: the corners of a train's street path, its
// turning, its placing, and a citizen's motions and poses.
#include "../Helper/TownLifeFixture.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/CitizenComponent.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/TownTrekComponent.h"
#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/SkeletonComponent.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "shared/Data/Files/CountrywayEntry.h"
#include "support/ReplacedInstance.h"

#include <string>

namespace {

using namespace TownLifeTest;
using Client::TownTrekComponent;
using Path = TownTrekComponent::Path;

// Drives TownTrekComponent and CitizenComponent directly with messages, against the town that
// TownLifeFixture builds. Corner rounding is checked as a plain function on point lists. The other
// tests make a record, wrap it in a component, hang that on an object of the fixture's container
// and call place() before the first message. Time steps, ticks and timer messages go straight into
// onMessage, so their order is the order of the calls; what a train asks for in return is read
// from the client's queue.
constexpr float kTurnStep = TownTrekComponent::kTurnStep;

// With legs of 10 the distance D from the corner is 4, with a shorter leg of 2 it is 1: half the
// shorter leg, up to 4. The seven points run from D before the corner to D behind it.
TEST(TownTrekCornersTest, ACornerBecomesSevenPointsAndStraightPointsStay)
{
    struct Case {
        const char* what;
        Path path;
        // Left empty, it asks for the size and the two ends of the rounded corner instead of each
        // point.
        Path expected;
    };
    // In the first case the corner (10, 0) gives x = 6, 7.11, 8.18 and 9 on the way in, then y =
    // 1.82, 2.89 and 4 on the way out. In the fourth case the first leg is 1 long and the corner
    // stays as it is.
    const std::vector<Case> cases = {
        {"a right angle, D = 4",
         {{0, 0}, {10, 0}, {10, 10}},
         {{0, 0},
          {6, 0},
          {10 - 0.66f * 4 - 0.25f, 0.25f},
          {10 - 0.33f * 4 - 0.5f, 0.5f},
          {9, 1},
          {9.5f, 0.33f * 4 + 0.5f},
          {9.75f, 0.66f * 4 + 0.25f},
          {10, 4},
          {10, 10}}},
        {"short legs: D is half the shorter one", {{0, 0}, {4, 0}, {4, 2}}, {}},
        {"a straight point stays", {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {5, 0}, {10, 0}}},
        {"a neighbour within a unit", {{0, 0}, {1, 0}, {1, 5}}, {{0, 0}, {1, 0}, {1, 5}}},
        {"two points", {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // roundCorners changes its argument in place, so it works on a copy of the constant case.
        Path path = each.path;
        TownTrekComponent::roundCorners(path);
        if (each.expected.empty()) {
            // The start, seven points for the corner and the end.
            ASSERT_EQ(path.size(), 9u);
            EXPECT_NEAR(path[1].x, 3.0f, 1e-5f); // 4 - D with D = 1
            // The seventh point of the corner lies D = 1 along the second leg.
            EXPECT_NEAR(path[7].y, 1.0f, 1e-5f);
            continue;
        }
        ASSERT_EQ(path.size(), each.expected.size());
        for (std::size_t i = 0; i < path.size(); ++i) {
            EXPECT_NEAR(path[i].x, each.expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(path[i].y, each.expected[i].y, 1e-5f) << i;
        }
    }
}

class TownLifeComponentsTest : public TownLifeFixture {
protected:
    void SetUp() override
    {
        TownLifeFixture::SetUp();
        // Put in before the container is made and dropped in TearDown after container, record and
        // component are released, so that they live wholly under the replaced instance.
        m_central = std::make_unique<TestSupport::ReplacedInstance<Core::MessageCentral>>(
            Core::makeRef<Core::MessageCentral>().get());
        buildTown();
        // train() passes its component no town; the observed one is what the client can offer it.
        client.state.observation().observeTown(town.get());
        container = Core::makeRef<Components::Container>();
    }
    void TearDown() override
    {
        // The container lets go of its objects first, while the record and the component they work
        // with are still held below.
        container->clear();
        container.reset();
        // The citizen test makes no trek, so there may be none to stop.
        if (trek) {
            trek->mover().stop();
        }
        trek.reset();
        logic.reset();
        m_central.reset();
        TownLifeFixture::TearDown();
    }

    // A cart train on its way with the route code.
    Database::Trek& movingTrek(std::int32_t code)
    {
        trek = Core::makeRef<Database::Trek>();
        // The tests use this value as an index into landRoutes.countryways: with one entry there,
        // 0 finds it and 7 and -3 miss.
        trek->setValueAA(code);
        auto route = Core::makeRef<Database::Route>();
        route->points() = {{5, 5}, {40, 5}, {80, 5}};
        trek->mover().setSpeed(5.0f);
        trek->mover().setRoute(route.get(), false);
        return *trek;
    }

    // Makes the component, hangs it on a new object and places it, in that order. The record must
    // outlive the component, which is handed its bare address. The next call gives logic another
    // component, so use the returned reference before that.
    TownTrekComponent& train(Database::Trek& record)
    {
        logic = Core::makeRef<TownTrekComponent>(&record, &client, nullptr);
        // The ids run 4, 8, 12, so several trains in one test don't collide.
        Components::Object* object = container->create(m_nextId += 4);
        object->addInterface(logic.get());
        logic->place();
        return *logic;
    }

    // The tests pass the running clock, not the time since the last step: the driving test hands
    // in 0, 1, 2 and so on.
    void step(TownTrekComponent& component, float seconds)
    {
        Client::MessageSimuTimeStep message;
        message.setSeconds(seconds);
        component.onMessage(message);
    }

    Core::RefPtr<Components::Container> container;
    Core::RefPtr<Database::Trek> trek;
    Core::RefPtr<TownTrekComponent> logic;

private:
    std::uint32_t m_nextId = 0;
    std::unique_ptr<TestSupport::ReplacedInstance<Core::MessageCentral>> m_central;
};

TEST_F(TownLifeComponentsTest, ATrainWithoutItsLandRouteStandsAtTheOriginAndAParkedOneAtTheDepot)
{
    // One entry leaves 0 as the single valid index.
    rules->landRoutes.countryways = {Shared::CountrywayEntry{}};
    struct Case {
        const char* what;
        bool moving;
        std::int32_t code;
    };
    for (const Case& each : {Case{"a code beyond the table", true, 7}, Case{"a negative code", true, -3}}) {
        SCOPED_TRACE(each.what);
        TownTrekComponent& component = train(movingTrek(each.code));
        EXPECT_EQ(component.position().x, 0.0f);
        EXPECT_EQ(component.position().y, 0.0f);
        EXPECT_EQ(component.heading(), 0.0f);
        EXPECT_TRUE(component.path().empty());
        // With an empty path a time step has nowhere to take the train, and it keeps standing.
        step(component, 1.0f);
        EXPECT_EQ(component.state(), TownTrekComponent::kStanding);
    }

    // A fresh trek whose mover has neither speed nor route counts as parked.
    trek = Core::makeRef<Database::Trek>();
    TownTrekComponent& parked = train(*trek);
    const Database::Building* depot = nullptr;
    for (const auto& building : town->buildings) {
        // Keeps the last building of the type if there are several.
        depot = building->type == Database::BuildingType::kTownTrekSquare ? building.get() : depot;
    }
    ASSERT_NE(depot, nullptr);
    // Three units from the centre of the plot along the normal of its corner 1.
    const Vector2 expected = depot->plot.getCentre() + depot->plot.corner(1).normal * 3.0f;
    EXPECT_NEAR(parked.position().x, expected.x, 1e-4f);
    EXPECT_NEAR(parked.position().y, expected.y, 1e-4f);
    EXPECT_FLOAT_EQ(parked.heading(), depot->plot.heading());
    EXPECT_TRUE(parked.path().empty());
}

TEST_F(TownLifeComponentsTest, ADrivingTrainTurnsAtMostAStepPerPointReached)
{
    Shared::CountrywayEntry way;
    way.townA = 0;
    way.townB = 1;
    way.kindA = 0;
    rules->landRoutes.countryways = {way};
    TownTrekComponent& component = train(movingTrek(0)); // leaving town 0 through exit 0
    ASSERT_TRUE(component.leaving());
    ASSERT_GT(component.path().size(), 3u);
    EXPECT_EQ(component.segment(), 0);
    int steps = 0;
    int turnedAtPoints = 0;
    // segment() is the index of the point last reached, so the loop ends when that is the path's
    // last one. The limit of 5000 stops a train that never gets there.
    while (component.segment() + 1 < static_cast<std::int32_t>(component.path().size()) && steps < 5000) {
        const float before = component.heading();
        const std::int32_t segment = component.segment();
        step(component, static_cast<float>(steps));
        ++steps;
        const std::int32_t reached = component.segment() - segment;
        // Wrapped, so that a heading passing the full circle counts as the small turn it is.
        const float turned = std::fabs(Client::wrapAngle(component.heading() - before));
        // One turning step for the time step itself and one for each point reached: a step over
        // two points may turn by 3 x kTurnStep.
        ASSERT_LE(turned, kTurnStep * static_cast<float>(reached + 1) + 1e-5f) << steps;
        // Counts the steps that needed the larger allowance. Without one the bound above would
        // also hold for a train that ignores the points it passes.
        turnedAtPoints += reached > 1 && turned > kTurnStep + 1e-5f ? 1 : 0;
        EXPECT_EQ(component.state(), TownTrekComponent::kMoving);
    }
    EXPECT_LT(steps, 5000);
    EXPECT_GT(turnedAtPoints, 0) << "steps over two points of a corner turn further than one step";
    // At the end of its path the train asks to be removed.
    step(component, static_cast<float>(steps));
    bool removal = false;
    // Empties the queue; messages of other kinds may lie before or behind the request.
    while (const auto message = client.queue.pop()) {
        removal = removal || message->id() == Client::ObjectMessage::kRemoveRequestId;
    }
    EXPECT_TRUE(removal);
}

// Records the motions played.
class RecordingPuppeteer final : public Components::PuppeteerInterface {
public:
    bool bindRenderable() override { return true; }
    std::int32_t motionCount() const override { return 2; }
    const char* motionName(std::int32_t index) const override { return index == 0 ? "idle" : "walk"; }
    // The indices must agree with motionName(), through which selectMotion() turns an index back
    // into a name. An unknown name gives -1.
    std::int32_t findMotion(const char* name) const override
    {
        return std::string(name) == "idle" ? 0 : (std::string(name) == "walk" ? 1 : -1);
    }
    void selectMotion(std::int32_t index) override { played.emplace_back(motionName(index)); }
    float motionFactor() const override { return 1.0f; }
    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}

    std::vector<std::string> played;
};

TEST_F(TownLifeComponentsTest, ACitizenStandsWhileItsWalkerPausesAndFollowsItsMoves)
{
    auto walker = Core::makeRef<Client::Protagonist>();
    // A walker starts at the last point of its route, here (100, -100), which is why the placed
    // body has x = 100.
    walker->setRoute(0.5f, {{0, 0}, {100, -100}});
    auto body = Core::makeRef<Client::CitizenComponent>(walker.get(), &client, 1.0f, 3);
    auto puppeteer = Core::makeRef<RecordingPuppeteer>();
    body->setPuppeteer(puppeteer.get());
    Components::Object* object = container->create(0x44);
    object->addInterface(body.get());
    body->place();
    EXPECT_FLOAT_EQ(object->transform().translation().x, 100.0f);

    const Core::Message tick(Client::CitizenComponent::kTownLifeTickId);
    struct Step {
        std::uint16_t pause;
        const char* played; // the motion that tick plays, or none
    };
    // A motion is played when standing and walking change places, not on each tick: pause 5 starts
    // "idle", 4 is still a pause and plays nothing, 0 starts "walk" again.
    const std::vector<Step> steps = {{0, "walk"}, {0, nullptr}, {5, "idle"}, {4, nullptr}, {0, "walk"}};
    for (const Step& each : steps) {
        walker->pause = each.pause;
        // Cleared before each tick, so that the list holds what this one tick played.
        puppeteer->played.clear();
        body->onMessage(tick);
        EXPECT_EQ(puppeteer->played, each.played != nullptr ? std::vector<std::string>{each.played}
                                                            : std::vector<std::string>{});
    }

    // A move is reached one tick (an eighth of a second) after the tick that saw it.
    client.time.seconds = 10.0f;
    // The walker has not stepped until now; the speed gives this single step a length.
    walker->speed = 10.0f;
    walker->step();
    body->onMessage(tick);
    EXPECT_EQ(walker->moved, 0) << "the body took the move";
    // The move was seen at 10 s, and 10.125 is an eighth later, the moment the body must have
    // caught up with its walker.
    body->onMessage(Components::MsgTimer(10.125f, 0.1f));
    EXPECT_NEAR(object->transform().translation().x, walker->position.x, 1e-4f);
    EXPECT_NEAR(object->transform().translation().z, walker->position.z, 1e-4f);
}

} // namespace
