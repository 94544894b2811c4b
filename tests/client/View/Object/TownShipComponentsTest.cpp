// Ships in the town's harbour on a real container queue: a convoy sails in from its approach
// point, lies at its berth with furled sails, sails out again and hands its object over for
// removal without the convoy taking leave; its smoke and fire follow its condition; a ship lying
// at a fixed place rocks and sets its rig once.
#include "FakeEffects.h"
#include "ObjectFixture.h"

#include "client/Ui/Observation.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/TownShipComponent.h"
#include "components/Messages.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "client/View/Object/PathFollower.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using anim::Vector4;
using Components::Object;

// Runs TownConvoyComponent and TownShipComponent on a real object registry. A test hangs a
// component on a ship object, calls place() and then moves an absolute clock with timeStep(),
// which delivers the step through the registry's queue and afterwards empties the client's queue.
// The fixture's handlers collect what comes back, the glide of the object and the removal
// requests, and the tests compare these with the component's progress, its rig and the fake
// effects. Progress is 1 at the berth and 0 at the approach point, and time is counted in
// fractions of passage().
constexpr float kPi = std::numbers::pi_v<float>;

// Holds the records that the components know by bare pointer, together with the handlers' results.
// Connections, objects and records have to go in the order TearDown gives.
class TownShipsTest : public ObjectTest::ClientQueueFixture {
protected:
    void SetUp() override
    {
        ClientQueueFixture::SetUp();
        startTimer();
        removals = clientQueue->connect(Client::ObjectMessage::kRemoveRequestId, this, &TownShipsTest::onRemoval);
        convoyChanges = clientQueue->connect(0x909, this, &TownShipsTest::onConvoyChange);

        // Limits in radians, wide enough that the yard angle expected below, a quarter of pi, is
        // not cut off.
        rules->seaMapMovement.sailMaxAngles = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
        rules->seaMapMovement.sailMinAngles = {-3.0f, -3.0f, -3.0f, -3.0f, -3.0f};
        // One type, index 0. A ship gets a rig when its type is set to it; a new ship's type is
        // not in the table.
        rules->shipTypes.resize(1);
        rules->shipTypes[0].sailTypes = {0, 2};
        // These names must match the bones that shipObject() gives its model, or the rig finds
        // nothing to bind.
        rules->shipTypes[0].sailTextures = {"body_sail", "body_yard"};
        effects = Core::makeRef<ObjectTest::FakeEffects>();
        town = Core::makeRef<Database::Town>();
        parts->stateMgr.observation().observeTown(town.get());
    }
    void TearDown() override
    {
        // The connections go first, so that nothing sent while the objects are taken down reaches
        // the handlers.
        removals.reset();
        convoyChanges.reset();
        glides.reset();
        // The components on these objects were given the addresses of convoys and ships, so they
        // go before the records are released.
        registry->clear();
        effects.reset();
        convoys.clear();
        ships.clear();
        parts->stateMgr.observation().observeTown(nullptr);
        town.reset();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    // The cast holds because the connection is made for kRemoveRequestId alone; value is the id of
    // the object to remove.
    void onRemoval(const Core::Message& message)
    {
        removed.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }
    void onConvoyChange(const Core::Message&) { ++convoyChanged; }
    // Keeps the latest glide, each one replacing the last.
    void onGlide(const Core::Message& message)
    {
        const auto& move = static_cast<const Components::MsgMoveTo&>(message);
        glide = move.target;
        glideDuration = move.duration;
    }

    // Sets the clock and the message to the same absolute time. The registry's queue runs first
    // because the components answer there; their requests to the client are then delivered by the
    // second dispatch. After the call glide and removed are up to date.
    void timeStep(float seconds)
    {
        time.seconds = seconds;
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        registry->post(*message);
        registry->queue()->dispatchAll();
        clientQueue->dispatchAll();
    }
    float stepSeconds() { return parts->simulation.timer()->stepSeconds(); }
    // Seconds that a convoy takes from the approach point to the berth, or back.
    float passage() { return stepSeconds() * static_cast<float>(Client::TownConvoyComponent::kHarbourPassageSteps); }

    // Makes a convoy of one ship with the given share of its hit points: 0.5 gives 50000 of
    // 100000. The vectors keep both records alive until TearDown, so the returned reference stays
    // good when more convoys are made.
    Database::Convoy& convoy(float condition)
    {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setMaximumHitPoints(100000);
        ship->setHitPoints(static_cast<std::uint32_t>(100000.0f * condition));
        ships.push_back(ship);
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(nullptr, nullptr, 0);
        made->addShip(ship.get());
        convoys.push_back(made);
        return *made;
    }
    // A ship object whose model has the hull and the two rig bones (each with a unit).
    Object* shipObject(std::uint32_t id)
    {
        Object* object = addObject(id, addAsset("ship", {"hull", "body_sail", "body_yard"}), false);
        // The object gets the effects the fixture holds at this moment; a test that wants fresh
        // ones must replace them before this call.
        object->addInterface(effects.get());
        // Bound to the message number of this object. The assignment drops the former connection,
        // so with two ships the glides of the later one are recorded.
        glides = registry->queue()->connect(
            Components::componentMessageId(Components::ComponentMessageKind::MoveTo, object->messageNumber()), this,
            &TownShipsTest::onGlide);
        return object;
    }
    // Berth at (100, 0, -50) of the map, approach 40 units further along +z; wind from +x.
    Client::TownBerth berth(bool atSea)
    {
        // In order: approach point, berth, wind direction and whether the convoy comes from sea.
        // The way between the two points is 40 long.
        return {{100.0f, 0.0f, -10.0f, 0.0f}, {100.0f, 0.0f, -50.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, atSea};
    }

    Core::RefPtr<Database::Town> town;
    std::vector<Core::RefPtr<Database::Convoy>> convoys;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    Core::RefPtr<ObjectTest::FakeEffects> effects;
    Core::MessageQueue::ConnectionRef removals;
    Core::MessageQueue::ConnectionRef convoyChanges;
    Core::MessageQueue::ConnectionRef glides;
    std::vector<std::uint32_t> removed;
    int convoyChanged = 0;
    anim::QsTransform glide;
    // Negative until the first glide arrives.
    float glideDuration = -1.0f;
};

// With progress p the ship lies at z = -10 - 40p. Sailing out takes p from 1 through 0 at the
// approach point to -1, one more passage beyond it, and the removal is requested after that.
TEST_F(TownShipsTest, AConvoyLeavingItsBerthReachesTwiceThePassageOutAndOnlyItsObjectGoes)
{
    Database::Convoy& record = convoy(1.0f);
    Object* object = shipObject(40);
    time.seconds = 50.0f;
    const auto logic = Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(false), &client);
    object->addInterface(logic.get());
    logic->place();
    // Placing lowers the ship by 3.3 below the height of the berth.
    EXPECT_EQ(object->transform().translation(), (Vector4{100.0f, -3.3f, -50.0f, 1.0f})) << "at the berth";
    EXPECT_EQ(logic->progress(), 1.0f);

    const float T = passage();
    ASSERT_GT(T, 0.0f);
    float t = 50.0f;
    timeStep(t);
    EXPECT_FLOAT_EQ(glide.translation.z, -50.0f);
    // A tenth longer than a step, so the next glide takes over before this one has run out.
    EXPECT_FLOAT_EQ(glideDuration, stepSeconds() * 1.1f);
    EXPECT_EQ(logic->rig().sail(), 0.0f) << "furled at the berth";

    // A target position is what turns a convoy at its berth into a leaving one.
    record.setTargetPosition({3, 4}); // the convoy sails
    // Twenty tenths of a passage: step 10 gives progress 0, step 20 gives -1, and up to there
    // nothing may be asked for.
    for (int step = 1; step <= 20; ++step) {
        timeStep(t += T / 10.0f);
        EXPECT_NEAR(logic->progress(), 1.0f - 0.1f * static_cast<float>(step), 1e-4f) << step;
        EXPECT_TRUE(removed.empty()) << step;
    }
    EXPECT_FALSE(logic->arriving());
    EXPECT_EQ(logic->rig().sail(), 1.0f) << "full sails under way";
    // Past the approach point the way goes on beyond it.
    EXPECT_NEAR(glide.translation.z, -10.0f + 40.0f * 0.9f, 1e-2f);
    timeStep(t += T / 10.0f);
    // The second step past the end shows that the request is not repeated.
    timeStep(t += T / 10.0f);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{40})) << "asked once, for the object";
    EXPECT_EQ(convoyChanged, 0) << "nobody hears of the convoy as gone";
}

TEST_F(TownShipsTest, AConvoyFromSeaSailsInToItsBerthAndFurls)
{
    Database::Convoy& record = convoy(1.0f);
    Object* object = shipObject(41);
    time.seconds = 10.0f;
    const auto logic = Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(true), &client);
    object->addInterface(logic.get());
    logic->place();
    EXPECT_EQ(object->transform().translation(), (Vector4{100.0f, -3.3f, -10.0f, 1.0f})) << "at the approach point";
    EXPECT_EQ(logic->rig().sail(), 1.0f);
    // Sailing towards -z: heading of (0, -40) is atan2(0, -40) + pi = 2 pi.
    const Vector4 forward = logic->headingRotation().rotate({0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);

    const float T = passage();
    float t = 10.0f;
    for (int step = 0; step < 5; ++step) {
        timeStep(t += T / 10.0f);
    }
    EXPECT_NEAR(logic->progress(), 0.5f, 1e-4f);
    // Progress is 0.5, but the glide aims at the 0.4 of the step before: z = -26.
    EXPECT_NEAR(glide.translation.z, -10.0f - 40.0f * 0.4f, 1e-2f) << "the glide goes where the ship is now";
    // Eleven tenths in all. The tenth step reaches the berth, the eleventh tests the cap and
    // brings the glide, one step behind, to -50.
    for (int step = 0; step < 6; ++step) {
        timeStep(t += T / 10.0f);
    }
    EXPECT_EQ(logic->progress(), 1.0f) << "capped at the berth";
    EXPECT_FLOAT_EQ(glide.translation.z, -50.0f);
    EXPECT_LT(logic->rig().sail(), 1.0f) << "furling";
    // The sails take time to come in; two more seconds are enough to furl them fully.
    timeStep(t += 2.0f);
    EXPECT_EQ(logic->rig().sail(), 0.0f);
    EXPECT_TRUE(removed.empty());
}

TEST_F(TownShipsTest, ALeavingConvoyBackInTownTurnsBack)
{
    Database::Convoy& record = convoy(1.0f);
    shipObject(42)->addInterface(
        Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(false), &client).get());
    // The reference made above was a temporary, so the component is fetched back from its object.
    auto* logic = static_cast<Client::TownConvoyComponent*>(Client::LogicInterface::of(registry->find(42)));
    logic->place();
    float t = 0.0f;
    timeStep(t);
    record.setTargetPosition({3, 4});
    // Two eighths of a passage out bring the progress from 1 to 0.75.
    timeStep(t += passage() / 8.0f);
    timeStep(t += passage() / 8.0f);
    EXPECT_FALSE(logic->arriving());
    EXPECT_NEAR(logic->progress(), 0.75f, 1e-4f);
    // Back in town means no target any more and the town as location.
    record.setTargetPosition({Database::SeaMapCell::kNone, Database::SeaMapCell::kNone});
    record.setLocation(town.get());
    // The convoy turns where it is: 0.75 + 0.125 = 0.875, without a new start at the approach
    // point.
    timeStep(t += passage() / 8.0f);
    EXPECT_TRUE(logic->arriving());
    EXPECT_NEAR(logic->progress(), 0.875f, 1e-4f) << "sailing in again";
}

TEST_F(TownShipsTest, SmokeAndFireFollowTheConditionWhileTheConvoyIsRepaired)
{
    struct Case {
        float condition;
        bool smoke;
        bool fire;
    };
    std::uint32_t id = 50;
    // The limit for smoke lies between 0.5 and 0.7, the one for fire between 0.1 and 0.5.
    for (const Case c : {Case{0.5f, true, false}, Case{0.1f, true, true}, Case{0.7f, false, false}}) {
        // New effects for each case, so that no emitter is still on from the case before.
        effects = Core::makeRef<ObjectTest::FakeEffects>();
        Database::Convoy& record = convoy(c.condition);
        Object* object = shipObject(id++);
        const auto logic = Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(false), &client);
        object->addInterface(logic.get());
        logic->place();
        timeStep(1.0f);
        EXPECT_EQ(effects->emitting["smoke_ship"], c.smoke) << c.condition;
        EXPECT_EQ(effects->emitting["fire"], c.fire) << c.condition;
        EXPECT_NEAR(logic->conditionSeen(), c.condition, 1e-4f);
    }
    // The condition is read again only while the convoy is being repaired.
    effects = Core::makeRef<ObjectTest::FakeEffects>();
    Database::Convoy& record = convoy(0.1f);
    Object* object = shipObject(id);
    const auto logic = Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(false), &client);
    object->addInterface(logic.get());
    logic->place();
    timeStep(1.0f);
    // The condition is now 0.9, well above both limits, yet it must not be noticed before the mode
    // changes.
    ships.back()->setHitPoints(90000);
    timeStep(2.0f);
    EXPECT_TRUE(effects->emitting["fire"]) << "not repairing: the first condition stays";
    record.setMode(Shared::kInPortRepairing);
    timeStep(3.0f);
    EXPECT_FALSE(effects->emitting["fire"]);
    EXPECT_FALSE(effects->emitting["smoke_ship"]);
}

TEST_F(TownShipsTest, TheRigBoundOnTheObjectsCompletionTurnsItsYardsToTheWindAtOnce)
{
    Database::Convoy& record = convoy(1.0f);
    Object* object = shipObject(60);
    const auto logic = Core::makeRef<Client::TownConvoyComponent>(&record, 0, berth(false), &client);
    object->addInterface(logic.get());
    logic->place();
    // The test posts the completion itself, as the rig is bound on this message and no time step
    // is sent here.
    registry->post(*Core::makeRef<Core::Message>(Client::ObjectMessage::objectCompleteId(object->messageNumber())));
    registry->queue()->dispatchAll();
    ASSERT_TRUE(logic->rig().bound());
    // Arriving towards -z (forward +z of the turned model), the wind from +x: beam on.
    const float relative = Client::wrapAngle(Shared::headingAngle({1.0f, 0.0f, 0.0f, 0.0f}) - 2.0f * kPi);
    EXPECT_NEAR(logic->rig().angles()[0], relative / 2.0f + kPi / 2.0f, 1e-5f);
    const Render::VectorParameter* wind = vectorOf(object, "g_wind", 0);
    ASSERT_NE(wind, nullptr);
    EXPECT_NEAR(wind->getValue().x, 1.0f, 1e-5f) << "the wind set, not the bound default (0, 0, 1, 0)";
    EXPECT_EQ(vectorOf(object, "g_wind", 1), nullptr) << "the yard has none";
}

TEST_F(TownShipsTest, AShipAtAFixedPlaceRocksAndSetsItsRigOnce)
{
    auto ship = Core::makeRef<Database::Ship>();
    ships.push_back(ship);
    Object* object = shipObject(70);
    const auto logic = Core::makeRef<Client::TownShipComponent>(Vector4{20.0f, 0.0f, -30.0f, 0.0f}, ship.get(),
                                                                 kPi / 2.0f, &client);
    object->addInterface(logic.get());
    logic->place();
    // A second call that started from the lowered place would end at -6.6.
    logic->place();
    EXPECT_EQ(object->transform().translation(), (Vector4{20.0f, -3.3f, -30.0f, 1.0f})) << "placing again stays";
    // A quarter turn about the upright axis takes the model's +x to -z.
    EXPECT_NEAR(object->transform().axis(0).z, -1.0f, 1e-6f) << "turned by its heading";
    // The rocking stays within 2 percent of pi for the roll, about 3.6 degrees, and 4 percent for
    // the pitch, about 7.2 degrees.
    EXPECT_LE(std::fabs(logic->roll()), kPi * 0.02f);
    EXPECT_LE(std::fabs(logic->pitch()), kPi * 0.04f);

    timeStep(1.0f);
    EXPECT_FLOAT_EQ(glideDuration, 0.02f);
    EXPECT_EQ(glide.translation.x, 20.0f);
    EXPECT_FALSE(logic->rig().bound()) << "the ship's type is none of the table";

    // A ship of a type with a rig binds it at its first step, sails furled.
    ship->setType(0);
    Object* rigged = shipObject(71);
    const auto riggedLogic = Core::makeRef<Client::TownShipComponent>(Vector4{}, ship.get(), 0.0f, &client);
    rigged->addInterface(riggedLogic.get());
    riggedLogic->place();
    timeStep(2.0f);
    ASSERT_TRUE(riggedLogic->rig().bound());
    EXPECT_EQ(riggedLogic->rig().sail(), 0.0f);
    // Node 2 is "body_yard", the third name given to the model in shipObject(); element 0 of its
    // matrix carries the width.
    const kit::Matrix4& yard = renderableOf(rigged)->nodeMatrix(2);
    EXPECT_NEAR(yard[0], 0.0f, 1e-6f) << "a furled yard has no width";
}

} // namespace
