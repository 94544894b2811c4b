// The surroundings on real container queues: a storm follows its record, turns and fades in; a
// seagull shows the flock's pose; an ice floe settles, rocks and sinks away; ground fog turns,
// fades in and out and asks for its removal, which no other listener takes for a record's.
#include "ObjectFixture.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Helper/BoidMan.h"
#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/GroundFog.h"
#include "client/View/Object/IceFloe.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StormComponent.h"
#include "components/Messages.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/SeaMap/Storm.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using anim::Vector4;
using Components::Object;

// The heading a transform turns by about the vertical axis: its x axis is (cos h, 0, -sin h).
float turnOf(const anim::Transform& transform) { return std::atan2(-transform.axis(0).z, transform.axis(0).x); }

// Drives the environment components by hand and keeps what they send: the latest move in glide,
// removal requests in removed, and three other client messages in recordChanged. Time reaches the
// components either as a message (timeStep) or through the registry's timer (tick). Both helpers
// finish by emptying the client's queue, so a test can check the lists right after the call.
class EnvironmentTest : public ObjectTest::ClientQueueFixture {
protected:
    void SetUp() override
    {
        ClientQueueFixture::SetUp();
        startTimer();
        // Whatever else listens on the client's queue hears only what is meant for it.
        removals = clientQueue->connect(Client::ObjectMessage::kRemoveRequestId, this, &EnvironmentTest::onRemoval);
        // These three ids stand for the messages a removal request must not be mistaken for; the
        // tests expect recordChanged to stay empty.
        for (const std::uint32_t id : {0x209u, 0x909u, 0xE09u}) {
            recordChanges.push_back(clientQueue->connect(id, this, &EnvironmentTest::onRecordChange));
        }
    }
    // The order matters: the connections go while the queue is still there, the storms leave the
    // anchor before their references are dropped, and the registry lets go of its objects before
    // the client's queue goes. The last call names ObjectFixture, so a TearDown given to
    // ClientQueueFixture would not run here.
    void TearDown() override
    {
        removals.reset();
        recordChanges.clear();
        glideListener.reset();
        for (const auto& storm : storms) {
            // Storms made with onMap false were not linked, yet they are unlinked here too, so
            // unlink has to accept a mover that is in no list.
            storm->mover().unlink();
        }
        storms.clear();
        registry->clear();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    void onRemoval(const Core::Message& message)
    {
        // The cast holds because this handler is connected to kRemoveRequestId alone. The value is
        // the id of the object that asks, such as 20 for the ice floe.
        removed.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }
    void onRecordChange(const Core::Message& message) { recordChanged.push_back(message.id()); }

    // A simulation time step on the registry's queue at the time.
    void timeStep(float seconds)
    {
        time.seconds = seconds;
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        registry->post(*message);
        // The registry's queue is emptied first, so that whatever its listeners send to the client
        // is already waiting when the client's queue is emptied next.
        registry->queue()->dispatchAll();
        clientQueue->dispatchAll();
    }
    // The registry's timer at the time.
    void tick(float seconds)
    {
        time.seconds = seconds;
        // The update takes the absolute time, not a difference. It also delivers what post() has
        // queued: the floe hears kSinkId within the next tick.
        registry->update(seconds);
        clientQueue->dispatchAll();
    }
    float stepSeconds() { return parts->simulation.timer()->stepSeconds(); }

    // Listens to the moves the object is sent (no interpolator is there to take them).
    void watchGlides(Object* object)
    {
        // The id is made from the message kind and the object's message number, so moves sent to
        // other objects are not heard. Assigning the new connection drops the one from an earlier
        // call.
        glideListener = registry->queue()->connect(
            Components::componentMessageId(Components::ComponentMessageKind::MoveTo, object->messageNumber()), this,
            &EnvironmentTest::onGlide);
    }
    void onGlide(const Core::Message& message)
    {
        const auto& move = static_cast<const Components::MsgMoveTo&>(message);
        glide = move.target;
        glideDuration = move.duration;
    }
    void post(std::uint32_t id) { registry->post(*Core::makeRef<Core::Message>(id)); }

    // Makes a storm and keeps a reference in storms, because the tests hand the component just a
    // pointer. Linking the mover behind the anchor is what counts as being on the map; an unlinked
    // storm has a position but its component stays still.
    Database::Storm& storm(float x, float z, bool onMap)
    {
        auto made = Core::makeRef<Database::Storm>();
        if (onMap) {
            made->mover().linkBefore(anchor, 3);
        }
        // The position is given twice, as floats and as 16-bit whole numbers. The casts need
        // coordinates from 0 to below 65536; 30.0 becomes 30.
        made->mover().setPosition(x, z, {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(z)});
        storms.push_back(made);
        return *made;
    }

    // Declared before storms, so it is destroyed after them and a linked mover does not outlive
    // its anchor.
    Database::SeaMapNode anchor;
    std::vector<Core::RefPtr<Database::Storm>> storms;
    Core::MessageQueue::ConnectionRef removals;
    std::vector<Core::MessageQueue::ConnectionRef> recordChanges;
    Core::MessageQueue::ConnectionRef glideListener;
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> recordChanged;
    anim::QsTransform glide;
    // A negative duration means that no move has been heard yet; a test that expects none compares
    // against -1.
    float glideDuration = -1.0f;
};

TEST_F(EnvironmentTest, AStormFadingInReachesFullAlphaInAboutTwoSecondsAndTurns)
{
    rules->seaMapMovement.stormSpeedRotation = 0.2f;
    Object* object = addObject(1, addAsset("storm", {"body", "body2"}), false);
    const auto logic = Core::makeRef<Client::StormComponent>(&storm(30.0f, 40.0f, true), &client, true);
    object->addInterface(logic.get());
    // The clock is set before place(), which records it as the moment the turn is counted from.
    time.seconds = 100.0f;
    logic->place();
    EXPECT_EQ(object->transform().translation(), (Vector4{30.0f, 10.0f, 40.0f, 1.0f})) << "over its map point";
    EXPECT_EQ(logic->placeTime(), 100.0f);
    const Render::VectorParameter* colour = vectorOf(object, "g_selectionColor", 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(vectorOf(object, "g_selectionColor", 1), colour) << "one parameter on every unit";
    EXPECT_EQ(values(colour->getValue()), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.0f}));

    watchGlides(object);
    timeStep(101.0f);
    // The first step after placing adds 0.4 and the second 0.8. That would make 1.2, so the second
    // step also shows the cap at 1.
    EXPECT_FLOAT_EQ(logic->alpha(), 0.4f);
    EXPECT_FLOAT_EQ(colour->getValue().w, 0.4f);
    // The glide lasts two per cent longer than a simulation step, so it is still running when the
    // next step's move arrives on time.
    EXPECT_FLOAT_EQ(glideDuration, stepSeconds() * 1.02f);
    EXPECT_EQ(glide.translation.y, 10.0f);
    // The angle comes from the time since placing, not from adding up steps: 0.2 a second gives
    // -0.2 at 101 s and -0.4 at 102 s. The sign is negative by turnOf's convention.
    EXPECT_NEAR(turnOf(glide.toTransform()), -0.2f, 1e-5f) << "by the turn rate since placing";
    timeStep(102.0f);
    EXPECT_EQ(logic->alpha(), 1.0f) << "0.4 + 0.8, capped";
    EXPECT_NEAR(turnOf(glide.toTransform()), -0.4f, 1e-5f);

    // Without the fade-in the storm is fully visible from construction, before place() or a time
    // step.
    const auto shown = Core::makeRef<Client::StormComponent>(&storm(1.0f, 1.0f, true), &client, false);
    EXPECT_EQ(shown->alpha(), 1.0f);
}

TEST_F(EnvironmentTest, AStormOffTheMapOrWithoutAClientDoesNotMove)
{
    for (const bool withClient : {true, false}) {
        Object* object = addObject(withClient ? 1 : 2, addAsset("storm"), false);
        // Each round leaves out exactly one condition: first a client with a storm off the map,
        // then a storm on the map with no client.
        const auto logic = Core::makeRef<Client::StormComponent>(&storm(30.0f, 40.0f, !withClient),
                                                                  withClient ? &client : nullptr, true);
        object->addInterface(logic.get());
        logic->place();
        watchGlides(object);
        // Set back to the marker, so that a move heard earlier cannot pass for one of this time
        // step.
        glideDuration = -1.0f;
        timeStep(5.0f);
        EXPECT_EQ(glideDuration, -1.0f) << withClient;
        EXPECT_EQ(logic->alpha(), 0.0f) << withClient;
    }
}

TEST_F(EnvironmentTest, ASeagullShowsTheFlocksLatestPoseAtEachTimer)
{
    Object* object = registry->create(Client::Objects::kFirstSeagullId);
    const auto bird = Core::makeRef<Client::BirdComponent>(Vector4{1.0f, 2.0f, 3.0f, 0.0f}, &client);
    object->addInterface(bird.get());
    bird->place();
    EXPECT_EQ(object->transform().translation(), (Vector4{1.0f, 2.0f, 3.0f, 1.0f})) << "level, at its start";
    EXPECT_EQ(object->transform().axis(0), (Vector4{1.0f, 0.0f, 0.0f, 0.0f}));

    Client::BoidMan flock;
    flock.target = {1.0f, 2.0f, 100.0f, 0.0f};
    // The flock is given the bird and passes its poses to it. The bird holds the latest one until
    // the registry's timer, so the object stays at z 3 after the flock's update and moves with the
    // tick.
    flock.addBoid({1.0f, 2.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 10.0f, 0.0f}, bird.get());
    flock.update(0.1f);
    const Client::BoidMan::Boid& boid = flock.boids()[0];
    EXPECT_EQ(object->transform().translation().z, 3.0f) << "shown from the next timer on";
    tick(1.0f);
    const anim::Transform& shown = object->transform();
    EXPECT_EQ(shown.translation().z, boid.position.z);
    EXPECT_FLOAT_EQ(shown.axis(2).z, anim::normalised3(boid.velocity).z);
    // The order of the factors decides the side: for a velocity along +z and an up along +y the
    // product points along -x.
    EXPECT_FLOAT_EQ(shown.axis(0).x, anim::normalised3(anim::cross3(boid.velocity, boid.up)).x);
    EXPECT_FLOAT_EQ(shown.axis(1).y, anim::normalised3(boid.up).y);

    // Without a client the timer shows nothing new.
    Object* lost = registry->create(Client::Objects::kFirstSeagullId + 1);
    const auto unclient = Core::makeRef<Client::BirdComponent>(Vector4{}, nullptr);
    lost->addInterface(unclient.get());
    // The pose contains a 9 in each position coordinate, so an x of 0 after the tick proves that
    // it was not shown.
    unclient->setPose({0.0f, 1.0f, 0.0f, 0.0f}, {9.0f, 9.0f, 9.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    tick(2.0f);
    EXPECT_EQ(lost->transform().translation().x, 0.0f);
}

TEST_F(EnvironmentTest, AnIceFloeAtItsTargetStaysForFourSecondsThenSinksAndIsRemoved)
{
    Object* object = addObject(20, addAsset("floe"), false);
    anim::Transform base;
    base.setTranslation({50.0f, -2.0f, 60.0f, 1.0f});
    object->setTransform(base);
    const auto floe = Core::makeRef<Client::IceFloe>(base, &client);
    object->addInterface(floe.get());
    EXPECT_EQ(floe->targetHeight(), -2.0f);
    // The delay differs from floe to floe, so the test checks its range and sizes its loops for
    // the longest wait.
    EXPECT_GE(floe->delay(), 0.0f);
    EXPECT_LT(floe->delay(), 3.0f);

    float t = 0.0f;
    tick(t);
    // Eighty ticks of 0.1 s outlast the longest delay of 3 s. Reaching the target height alone
    // must not lead to a removal request.
    for (int i = 0; i < 80; ++i) { // eight seconds
        tick(t += 0.1f);
        const Vector4 at = object->transform().translation();
        EXPECT_NEAR(at.y, -2.0f, 0.5f + 1e-4f) << "rocks on the swell about its height";
        EXPECT_EQ(at.x, 50.0f);
        EXPECT_EQ(at.z, 60.0f);
    }
    EXPECT_TRUE(removed.empty());

    post(Client::IceFloe::kSinkId);
    tick(t += 0.1f);
    // Sinking lowers the target by 30, from -2 to -32; the floe itself follows later.
    EXPECT_EQ(floe->targetHeight(), -32.0f);
    // The bound of 120 ticks is 12 s, just over the 11 s needed at worst, and the loop stops at
    // the first request.
    for (int i = 0; i < 120 && removed.empty(); ++i) { // at most 3 s of waiting and 8 of sinking
        tick(t += 0.1f);
    }
    ASSERT_EQ(removed, (std::vector<std::uint32_t>{20}));
    EXPECT_NEAR(object->transform().translation().y, -32.0f, 0.5f + 1e-4f);
    // Nobody acts on the request here, so the object lives on and keeps getting timers; a repeated
    // request would show up in removed.
    for (int i = 0; i < 10; ++i) {
        tick(t += 0.1f);
    }
    EXPECT_EQ(removed.size(), 1u) << "asked for once";
    EXPECT_TRUE(recordChanged.empty()) << "no record is taken for removed";
}

TEST_F(EnvironmentTest, GroundFogFadesInTurnsAndFadesOutToItsRemoval)
{
    struct Case {
        float fadeTime;
        int ticksToFull; // of 0.25 s
    };
    std::uint32_t id = 0x31081975u;
    float t = 10.0f;
    // A fade time of 0 does not mean at once: it takes four ticks of 0.25 s, one second. The time
    // t runs on from the first case into the second.
    for (const Case c : {Case{0.0f, 4}, Case{5.0f, 20}}) {
        Object* object = addObject(id, addAsset("fog", {"body", "body2"}), false);
        // Both units share one colour, as a registry's builder gives them.
        const auto tint = Core::makeRef<Render::VectorParameter>(ObjectTest::intern("g_selectionColor"),
                                                                 Render::Vector4{1.0f, 1.0f, 1.0f, 1.0f});
        for (std::uint32_t unit = 0; unit < 2; ++unit) {
            renderableOf(object)->unit(unit)->stateSet()->add(tint.get());
        }
        const auto fog = Core::makeRef<Client::GroundFog>(Vector4{0.5f, 0.6f, 0.7f, 1.0f}, &client, c.fadeTime);
        object->addInterface(fog.get());
        // The first tick just gives the fog its starting time. Were the ten seconds before it
        // counted, the level would be full at once and ticks would stay 0.
        tick(t);
        int ticks = 0;
        while (fog->level() < 1.0f && ticks < 100) {
            tick(t += 0.25f);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksToFull) << c.fadeTime;
        const Render::VectorParameter* colour = vectorOf(object, "g_selectionColor", 1);
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(values(colour->getValue()), (std::array<float, 4>{0.5f, 0.6f, 0.7f, 1.0f}));
        EXPECT_NEAR(turnOf(object->transform()), 0.02f * t, 1e-5f) << "turned by the timer's own time";

        post(Client::GroundFog::kReverseFadeId);
        // Delivered without a tick, so that the changed sign of the rate can be seen before time
        // passes.
        registry->queue()->dispatchAll();
        EXPECT_LT(fog->rate(), 0.0f);
        for (int i = 0; i < 200 && removed.empty(); ++i) {
            tick(t += 0.25f);
        }
        ASSERT_EQ(removed, (std::vector<std::uint32_t>{id})) << c.fadeTime;
        EXPECT_EQ(fog->level(), 0.0f);
        EXPECT_EQ(vectorOf(object, "g_selectionColor", 0)->getValue().w, 0.0f);
        EXPECT_TRUE(recordChanged.empty());
        // The old fog must go before the next case, or it would hear that case's messages as well.
        // The list is cleared because the fade-out loop runs while it is empty.
        registry->destroy(object);
        removed.clear();
        ++id;
    }
}

TEST_F(EnvironmentTest, FogWithoutAColourStillTurnsAndFadesAndASecondReversalFadesItInAgain)
{
    Object* object = addObject(5, addAsset("fog"), false);
    anim::Transform scaled;
    scaled.setAxis(0, {2.0f, 0.0f, 0.0f, 0.0f});
    scaled.setAxis(1, {0.0f, 2.0f, 0.0f, 0.0f});
    scaled.setAxis(2, {0.0f, 0.0f, 2.0f, 0.0f});
    scaled.setTranslation({7.0f, 8.0f, 9.0f, 1.0f});
    object->setTransform(scaled);
    const auto fog = Core::makeRef<Client::GroundFog>(Vector4{1.0f, 0.0f, 0.0f, 1.0f}, &client, 1.0f);
    object->addInterface(fog.get());
    tick(0.0f);
    tick(0.5f);
    EXPECT_FLOAT_EQ(fog->level(), 0.5f);
    EXPECT_EQ(vectorOf(object, "g_selectionColor"), nullptr);
    EXPECT_EQ(object->transform().translation(), (Vector4{7.0f, 8.0f, 9.0f, 1.0f}));
    EXPECT_FLOAT_EQ(anim::length3(object->transform().axis(0)), 2.0f) << "the scale stays";
    EXPECT_NEAR(turnOf(object->transform()), 0.01f, 1e-6f);

    post(Client::GroundFog::kReverseFadeId);
    // The reversal is heard before the fade of the same tick: the level drops from 0.5 to 0.25
    // instead of rising to 0.75. The second reversal works alike, so 0.25 rises to 0.5.
    tick(0.75f);
    EXPECT_FLOAT_EQ(fog->level(), 0.25f);
    post(Client::GroundFog::kReverseFadeId);
    tick(1.0f);
    EXPECT_FLOAT_EQ(fog->level(), 0.5f) << "fading in again";
    // The level turned back at 0.25 and did not reach 0, the point at which removal is asked for.
    EXPECT_TRUE(removed.empty());
}

} // namespace
