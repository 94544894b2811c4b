// The ships, obstacles and cannon balls of a sea battle on a real container queue: placed from
// their records, gliding to each simulation step's pose, the ships rocking and setting their
// sails, a sunk ship handing its object over for removal while its record stays in the battle.
#include "ObjectFixture.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/ObstacleComponent.h"
#include "client/View/Object/ProjectileComponent.h"
#include "components/Messages.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Ship.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using anim::Vector4;
using Components::Object;

constexpr float kPi = std::numbers::pi_v<float>;

// The fixture keeps three logs that the tests read back: glided for the glide messages of the
// objects, removed for the values of removal requests, and recordsRemoved as a plain count. They
// fill only while queues are dispatched, so a test changes a record first, then calls timeStep(),
// then looks at the logs.
class SeaBattleComponentsTest : public ObjectTest::ClientQueueFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the connections and rules below use members that
        // this class does not create itself.
        ClientQueueFixture::SetUp();
        startTimer();
        removals = clientQueue->connect(Client::ObjectMessage::kRemoveRequestId, this,
                                        &SeaBattleComponentsTest::onRemoval);
        recordRemovals = clientQueue->connect(0x709, this, &SeaBattleComponentsTest::onRecordRemoval);
        rules->seaMapMovement.sailMaxAngles = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
        rules->seaMapMovement.sailMinAngles = {-3.0f, -3.0f, -3.0f, -3.0f, -3.0f};
        // One ship type is enough, since battleShip() gives each ship type 0, the index filled in
        // here.
        rules->shipTypes.resize(1);
        rules->shipTypes[0].sailTypes = {0, 2};
        // The same two names are bones of the "ship" asset in object(), the model to which the
        // placement test expects the rig to be bound.
        rules->shipTypes[0].sailTextures = {"body_sail", "body_yard"};
        battle = Core::makeRef<Database::SeaBattle>();
        battle->setWind(kPi / 2.0f);
    }
    // Connections to clientQueue are dropped before the queue itself, and the battle's records
    // before the battle and the ships they were initialised with by raw pointer. The last call
    // goes straight to ObjectFixture, with clientQueue already released here.
    void TearDown() override
    {
        removals.reset();
        recordRemovals.reset();
        glides.clear();
        registry->clear();
        battle->ships().clear();
        battle.reset();
        ships.clear();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    void onRemoval(const Core::Message& message)
    {
        // The cast is unchecked and holds because this handler is connected to kRemoveRequestId
        // alone.
        removed.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }
    void onRecordRemoval(const Core::Message&) { ++recordsRemoved; }
    void onGlide(const Core::Message& message)
    {
        // Glides of all objects land in one log without saying whose they are, so a test with
        // several objects has to tell them apart by their targets.
        const auto& move = static_cast<const Components::MsgMoveTo&>(message);
        glided.push_back({move.target, move.duration});
    }

    // Takes the absolute simulation time, not the length of a step: calls with 1.0 and then 3.0
    // are two seconds apart. The registry's queue is emptied before clientQueue, so that a removal
    // request raised while the step is handled reaches onRemoval() within the same call.
    void timeStep(float seconds)
    {
        time.seconds = seconds;
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        registry->post(*message);
        registry->queue()->dispatchAll();
        clientQueue->dispatchAll();
    }
    // Dispatches what is queued without a new step, as while the simulation is paused.
    void idleFrame()
    {
        registry->queue()->dispatchAll();
        clientQueue->dispatchAll();
    }
    float stepSeconds() { return parts->simulation.timer()->stepSeconds(); }

    // The returned reference stays valid while battle->ships() holds the record, even as further
    // ships are added, because the list stores references to records and not the records
    // themselves. Tests move the ship by writing to its pose between steps.
    Database::SeaBattleShip& battleShip(const Database::Vector4& position, float heading, std::uint32_t hitPoints = 100)
    {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(0);
        ship->setMaximumHitPoints(100);
        ship->setHitPoints(hitPoints);
        // The record is handed only a raw pointer to the ship, so the fixture holds a reference of
        // its own until TearDown().
        ships.push_back(ship);
        auto record = Core::makeRef<Database::SeaBattleShip>();
        record->initialize(battle.get(), ship.get());
        record->pose().position = position;
        record->pose().heading = heading;
        battle->ships().push_back(record);
        return *record;
    }
    // An object with the hull and the two rig bones, its glides logged.
    Object* object(std::uint32_t id, bool rigged = true)
    {
        Object* made = addObject(id, addAsset(rigged ? "ship" : "ball",
                                              rigged ? std::vector<std::string>{"hull", "body_sail", "body_yard"}
                                                     : std::vector<std::string>{"body"}),
                                 false);
        // The message id is built from the object's own message number, so each object needs a
        // connection of its own.
        glides.push_back(registry->queue()->connect(
            Components::componentMessageId(Components::ComponentMessageKind::MoveTo, made->messageNumber()), this,
            &SeaBattleComponentsTest::onGlide));
        return made;
    }
    // Adds the logic before calling place(), which needs an object to put at the record's pose;
    // the constructor is given only the record and the client. The result lets a test read roll,
    // pitch and rig state later.
    template <class Logic, class Record>
    Core::RefPtr<Logic> attach(Object* to, Record* record)
    {
        const auto logic = Core::makeRef<Logic>(record, &client);
        to->addInterface(logic.get());
        logic->place();
        return logic;
    }

    struct Glide {
        anim::QsTransform target;
        float duration;
    };
    Core::RefPtr<Database::SeaBattle> battle;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    Core::MessageQueue::ConnectionRef removals;
    Core::MessageQueue::ConnectionRef recordRemovals;
    std::vector<Core::MessageQueue::ConnectionRef> glides;
    std::vector<std::uint32_t> removed;
    int recordsRemoved = 0;
    std::vector<Glide> glided;
};

TEST_F(SeaBattleComponentsTest, ACannonBallIsTurnedFromItsModelAxisOntoItsFlight)
{
    struct Case {
        Vector4 direction;
        const char* what;
    };
    // Only the direction counts, not its length: {3, 4, -12} has length 13 and should turn the
    // model axis to about {0.231, 0.308, -0.923}.
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f, 0.0f}, "along the model's own axis"},
        {{0.0f, 0.0f, -5.0f, 0.0f}, "not normalised"},
        {{1.0f, 0.0f, 0.0f, 0.0f}, "sideways"},
        {{0.0f, 1.0f, 0.0f, 0.0f}, "upwards"},
        {{0.6f, -0.8f, 0.0f, 0.0f}, "down and sideways"},
        {{3.0f, 4.0f, -12.0f, 0.0f}, "slanting forward"},
        {{3.0f, 4.0f, 12.0f, 0.0f}, "slanting back"},
    };
    for (const Case& c : cases) {
        const anim::Quaternion turn = Client::ProjectileComponent::orientation(c.direction);
        // The ball's model points along -z, so turning that axis must give the normalised flight
        // direction.
        const Vector4 turned = turn.rotate({0.0f, 0.0f, -1.0f, 0.0f});
        const Vector4 want = anim::normalised3(c.direction);
        EXPECT_NEAR(turned.x, want.x, 1e-5f) << c.what;
        EXPECT_NEAR(turned.y, want.y, 1e-5f) << c.what;
        EXPECT_NEAR(turned.z, want.z, 1e-5f) << c.what;
    }
    EXPECT_EQ(Client::ProjectileComponent::orientation({0.0f, 0.0f, -1.0f, 0.0f}), anim::Quaternion::identity());
    // No axis to turn about: straight back along +z and no direction at all stay unturned.
    EXPECT_EQ(Client::ProjectileComponent::orientation({0.0f, 0.0f, 1.0f, 0.0f}), anim::Quaternion::identity());
    // A zero direction cannot be normalised, so it has to be caught before any division by its
    // length.
    EXPECT_EQ(Client::ProjectileComponent::orientation({}), anim::Quaternion::identity());
}

TEST_F(SeaBattleComponentsTest, ShipsAndBallsArePlacedAtOnceAndGlideToEachStepsPose)
{
    Database::SeaBattleShip& ship = battleShip({10.0f, 0.0f, -20.0f, 0.0f}, kPi / 2.0f);
    Object* shipObject = object(20);
    const auto shipLogic = attach<Client::BattleShipComponent>(shipObject, &ship);
    EXPECT_EQ(shipObject->transform().translation(), (Vector4{10.0f, 0.0f, -20.0f, 1.0f}));
    // A heading h takes +z to {sin h, 0, cos h}, so a quarter turn ends on +x.
    const Vector4 forward = shipObject->transform().rotateVector({0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "turned by the heading about the vertical";

    auto shot = Core::makeRef<Database::Projectile>();
    shot->initialize({1.0f, 0.0f, 0.0f, 0.0f}, nullptr, 0, {4.0f, 2.0f, 6.0f, 0.0f});
    Object* ballObject = object(24, false);
    const auto ballLogic = attach<Client::ProjectileComponent>(ballObject, shot.get());
    EXPECT_EQ(ballObject->transform().translation(), (Vector4{4.0f, 2.0f, 6.0f, 1.0f}));

    auto rock = Core::makeRef<Database::SeaBattleObstacle>();
    // The heading travels as the raw bits of a float in an integer. A numeric cast would turn pi
    // into 3 and lose the angle; with the bits kept, the half turn takes +z to -z, as checked
    // below.
    rock->setVector({-7.0f, 0.0f, 3.0f, 0.0f}, std::bit_cast<std::uint32_t>(kPi));
    Object* rockObject = object(28, false);
    const auto rockLogic = attach<Client::ObstacleComponent>(rockObject, rock.get());
    EXPECT_EQ(rockObject->transform().translation(), (Vector4{-7.0f, 0.0f, 3.0f, 1.0f}));
    EXPECT_NEAR(rockObject->transform().rotateVector({0.0f, 0.0f, 1.0f, 0.0f}).z, -1.0f, 1e-5f);

    // With a step of zero the duration check further down would compare zero with zero and prove
    // nothing.
    ASSERT_GT(stepSeconds(), 0.0f);
    // The ship and the ball get new positions before the step, while the rock's record is left
    // alone.
    ship.pose().position = {12.0f, 0.0f, -21.0f, 0.0f};
    shot->setPosition({5.0f, 2.0f, 6.0f, 0.0f});
    timeStep(1.0f);
    ASSERT_EQ(glided.size(), 2u) << "one glide each for the ship and the ball, none for the rock";
    // The objects take their steps in no set order: the ship's glide (x 12) first, the ball's (x 5) then.
    std::sort(glided.begin(), glided.end(),
              [](const Glide& a, const Glide& b) { return a.target.translation.x > b.target.translation.x; });
    for (const Glide& glide : glided) {
        // A glide outlasts its step by a tenth: for a step of 0.1 seconds it runs 0.11, so it is
        // still under way when the next step's target arrives.
        EXPECT_FLOAT_EQ(glide.duration, stepSeconds() * 1.1f);
    }
    // Glide targets carry the record's w of 0, whereas the transform set by place() has a w of 1;
    // the comparison covers all four components.
    EXPECT_EQ(glided[0].target.translation, (Vector4{12.0f, 0.0f, -21.0f, 0.0f}));
    EXPECT_EQ(glided[1].target.translation, (Vector4{5.0f, 2.0f, 6.0f, 0.0f}));
    // The ship rolls and pitches on the swell within its bounds.
    EXPECT_LE(std::fabs(shipLogic->roll()), kPi * 0.01f + 1e-6f);
    // The bounds are about 0.031 radians for roll and 0.063 for pitch, with a small allowance for
    // rounding.
    EXPECT_LE(std::fabs(shipLogic->pitch()), kPi * 0.02f + 1e-6f);
    // Quaternion products do not commute, so the order of heading about y, roll about x and pitch
    // about z is part of what is checked.
    const anim::Quaternion rocked = anim::Quaternion::fromAxisAngle({0, 1, 0, 0}, kPi / 2.0f) *
                                    anim::Quaternion::fromAxisAngle({1, 0, 0, 0}, shipLogic->roll()) *
                                    anim::Quaternion::fromAxisAngle({0, 0, 1, 0}, shipLogic->pitch());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(glided[0].target.rotation.v[i], rocked.v[i], 1e-6f) << i;
    }
    EXPECT_TRUE(shipLogic->rig().bound()) << "the rig binds to a hull with its bones";

    // Paused: no step arrives, nothing moves on from the last target.
    glided.clear();
    const float roll = shipLogic->roll();
    for (int frame = 0; frame < 5; ++frame) {
        idleFrame();
    }
    EXPECT_TRUE(glided.empty());
    // Exact equality is meant: rocking may advance with simulation steps only, not with dispatched
    // frames.
    EXPECT_EQ(shipLogic->roll(), roll);
    EXPECT_TRUE(removed.empty());
    (void)ballLogic;
    (void)rockLogic;
}

TEST_F(SeaBattleComponentsTest, TheSailSettingMovesAQuarterASecondTowardsTheSettingByte)
{
    Database::SeaBattleShip& ship = battleShip({}, 0.0f);
    const auto logic = attach<Client::BattleShipComponent>(object(32), &ship);
    EXPECT_EQ(logic->rig().sail(), 1.0f) << "full sail from the start";
    // Each row holds the setting byte, the absolute time of the step and the sail expected after
    // it. The byte counts in quarters: 0 is furled, 2 is half and 4 is full.
    struct Step {
        std::uint8_t level;
        float seconds;
        float sail;
    };
    // From time 0: down towards furled, then up again towards full, never beyond.
    const Step steps[] = {{0, 1.0f, 0.75f}, {0, 2.0f, 0.5f}, {4, 3.0f, 0.75f}, {4, 3.5f, 0.875f},
                          {4, 4.0f, 1.0f},  {4, 6.0f, 1.0f}, {2, 7.0f, 0.75f}, {2, 9.0f, 0.5f}};
    // Each change is limited to 0.25 times the seconds since the last step. From 3.0 to 3.5 that
    // adds 0.125, giving 0.875. From 7.0 to 9.0 it would allow 0.5, but the sail stops at the half
    // asked for instead of falling to 0.25.
    for (const Step& s : steps) {
        ship.setSailLevel(s.level);
        timeStep(s.seconds);
        EXPECT_NEAR(logic->rig().sail(), s.sail, 1e-5f) << s.seconds;
    }
}

TEST_F(SeaBattleComponentsTest, OnlyAShipSunkDeepWithoutHitPointsHandsItsObjectOverAndItsRecordStays)
{
    struct Case {
        float y;
        std::uint32_t hitPoints;
        bool goes;
    };
    // Both conditions are needed, and the depth limit is strict: a ship at exactly -100 stays, one
    // at -100.5 goes, but only with no hit points left.
    const Case cases[] = {{-100.5f, 10, false}, {-100.5f, 0, true}, {-99.5f, 0, false}, {-100.0f, 0, false}};
    std::uint32_t id = 40;
    for (const Case& c : cases) {
        // The second case's ship remains in the battle, still deep and without hit points, while
        // the later cases run; their empty lists leave no room for a further request from it.
        removed.clear();
        Database::SeaBattleShip& ship = battleShip({0.0f, c.y, 0.0f, 0.0f}, 0.0f, c.hitPoints);
        const auto logic = attach<Client::BattleShipComponent>(object(id), &ship);
        // The id doubles as the time, so the clock keeps rising from case to case: 40, 40.5, 44,
        // 44.5 and so on. The second step is there to show that the request is not repeated.
        timeStep(static_cast<float>(id));
        timeStep(static_cast<float>(id) + 0.5f);
        if (c.goes) {
            EXPECT_EQ(removed, (std::vector<std::uint32_t>{id})) << "asked once, for the object: " << c.y;
        } else {
            EXPECT_TRUE(removed.empty()) << c.y << " " << c.hitPoints;
        }
        EXPECT_EQ(battle->ships().back().get(), &ship) << "the record stays in the battle";
        id += 4;
    }
    // Unlike removed, this count is not cleared between cases, so zero here covers all four ships.
    EXPECT_EQ(recordsRemoved, 0) << "nobody hears of a record as removed";
}

} // namespace
