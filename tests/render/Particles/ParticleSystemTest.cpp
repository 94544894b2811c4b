// Particle systems stepped by hand: emission by rate, limit and way travelled, death and
// compaction, forces, the animator's fades and collisions, spawn messages. The manager's
// generator is seeded, so every run draws the same numbers.
#include "core/Messaging/MessageQueue.h"
#include "core/MT19937.h"
#include "render/Particles/CollisionMsg.h"
#include "render/Particles/ParticleSystemMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Render;

// Receives collision messages from a queue and keeps them for inspection after the dispatch.
struct SpawnLog {
    void onSpawn(const Core::Message& message)
    {
        // The downcast relies on the handler being connected for CollisionMsg::kId only. The
        // const_cast is needed because the log holds references to non-const messages, which keep
        // them alive once the queue has let go.
        messages.emplace_back(const_cast<CollisionMsg*>(static_cast<const CollisionMsg*>(&message)));
    }
    std::vector<Core::RefPtr<CollisionMsg>> messages;
};

// Most tests call update on the system directly, so the manager's tick does not split their steps:
// an update of 0.4 s ages a particle by 0.4 s at once.
class ParticleSystemTest : public ::testing::Test {
protected:
    ParticleSystemTest()
    {
        manager = Core::makeRef<ParticleSystemMgr>();
        manager->setTickTime(0.1f);
        data.loaded = 1;
        data.system.name = "test";
        data.system.particleMax = 100;
        data.emitters.resize(1);
        ParticleEmitterRecord& e = data.emitters[0];
        // Equal minimum and maximum leave the random draw no room, so life and size are the same
        // for each particle.
        e.lifeMin = 10.0f;
        e.lifeMax = 10.0f;
        e.sizeMin = 1.0f;
        e.sizeMax = 1.0f;
        e.direction = {0.0f, 1.0f, 0.0f, 0.0f};
        e.colour = 0xFF808080u;
    }

    // A system of the data with one emitter per record and, unless told otherwise, an animator.
    Core::RefPtr<ParticleSystem> makeSystem(bool withAnimator = true, Core::MessageQueue* queue = nullptr)
    {
        auto system = manager->create<ParticleSystem>();
        system->bind(queue, &data);
        // Iterating by reference matters: the address passed to setRecord must be that of the
        // element in data.emitters, not of a loop copy that ends with the iteration.
        for (const ParticleEmitterRecord& record : data.emitters) {
            auto emitter = manager->create<ParticleEmitter>(record.type);
            emitter->setRecord(&record);
            system->addEmitter(emitter.get());
        }
        if (withAnimator) {
            auto animator = manager->create<ParticleAnimator>(data.animator.type);
            animator->setData(&data);
            system->setAnimator(animator.get());
        }
        return system;
    }

    // Steps the system and notes the particle count after each step, so a test can compare a whole
    // run with a list.
    static std::vector<std::size_t> counts(ParticleSystem& system, int steps, float dt)
    {
        std::vector<std::size_t> seen;
        for (int i = 0; i < steps; ++i) {
            system.update(dt);
            seen.push_back(system.particleCount());
        }
        return seen;
    }

    Core::RefPtr<ParticleSystemMgr> manager;
    ParticleData data;
};

TEST_F(ParticleSystemTest, FiveParticlesASecondAtTenthSecondStepsEmitEverySecondStep)
{
    data.emitters[0].rateMin = 5.0f;
    auto system = makeSystem();
    // Each step owes 5 * 0.1 = 0.5 particles. The fraction is carried over, so a whole particle is
    // due at steps 2, 4 and 6.
    EXPECT_EQ(counts(*system, 6, 0.1f), (std::vector<std::size_t>{0, 1, 1, 2, 2, 3}));
    EXPECT_TRUE(system->has(ParticleSystem::kHasEmitted));
}

TEST_F(ParticleSystemTest, LimitsStopEmissionAndAnOverrideWins)
{
    data.emitters[0].rateMin = 1000.0f;
    data.emitters[0].limit = 5;
    auto limited = makeSystem();
    // The rate alone would owe 1000 * 0.1 = 100 particles in the first step; the limit cuts that
    // to 5, and later steps add none.
    EXPECT_EQ(counts(*limited, 3, 0.1f), (std::vector<std::size_t>{5, 5, 5}));

    auto overridden = makeSystem();
    overridden->emitters()[0]->setLimitOverride(2);
    EXPECT_EQ(counts(*overridden, 2, 0.1f), (std::vector<std::size_t>{2, 2}));

    // An override below what was emitted owes nothing, never a negative count.
    limited->emitters()[0]->setLimitOverride(3);
    // With 5 emitted and a limit of 3, the difference of -2 is held at 0. Particles already out
    // are not taken back.
    limited->update(0.1f);
    EXPECT_EQ(limited->emitters()[0]->owed(), 0.0f);
    EXPECT_EQ(limited->particleCount(), 5u);
}

TEST_F(ParticleSystemTest, AMovingEmitterEmitsOneParticlePerStepSizeAlongItsPath)
{
    data.emitters[0].stepSize = 2.0f;
    data.emitters[0].position = {0.0f, 0.0f, 0.0f, 1.0f}; // w 1: the placement's translation applies
    auto system = makeSystem(false);
    ParticleEmitter& emitter = *system->emitters()[0];
    kit::Matrix4 at = kit::identity4();
    at[12] = 5.0f;
    emitter.setLocalTransform(at);
    // The first step only fixes the starting point. The jump from the origin to x = 5 does not
    // count as way travelled.
    system->update(0.1f);
    EXPECT_EQ(system->particleCount(), 0u) << "rate 0, no way travelled yet";
    at[12] = 15.0f;
    emitter.setLocalTransform(at);
    system->update(0.1f);
    // The way from x = 5 to 15 is 10 units, and one particle per 2 units makes 5.
    ASSERT_EQ(system->particleCount(), 5u);
    for (const Particle& p : system->particles()) {
        EXPECT_GE(p.position[0], 5.0f);
        EXPECT_LE(p.position[0], 15.0f);
    }
}

TEST_F(ParticleSystemTest, ADeadParticleIsMarkedInTheNextStepAndRemovedInTheOneAfter)
{
    data.emitters[0].rateMin = 1000.0f;
    data.emitters[0].limit = 1;
    data.emitters[0].lifeMin = 1.0f;
    data.emitters[0].lifeMax = 1.0f;
    auto system = makeSystem();
    system->update(0.4f); // emitted, age 0.4
    system->update(0.4f); // 0.8
    system->update(0.4f); // 1.2: past its life during this step
    ASSERT_EQ(system->particleCount(), 1u);
    // Passing its life does not change the particle within the same step; the following step
    // notices it. Life 0 and colour 0 then mark it as dead, and the dead list holds it until it is
    // removed.
    EXPECT_GT(system->particles()[0].life, 0.0f);
    system->update(0.4f);
    ASSERT_EQ(system->particleCount(), 1u);
    EXPECT_EQ(system->particles()[0].life, 0.0f);
    EXPECT_EQ(system->particles()[0].colour, 0u);
    EXPECT_EQ(system->deadList().size(), 1u);
    system->update(0.4f);
    EXPECT_EQ(system->particleCount(), 0u);
}

// Fresh particles of life 0 are removed with the listed dead ones: the count is what stays.
TEST_F(ParticleSystemTest, ParticlesWithoutLifeLeaveNoGhosts)
{
    data.emitters[0].rateMin = 30.0f;
    data.emitters[0].lifeMin = 0.0f;
    data.emitters[0].lifeMax = 0.0f;
    auto system = makeSystem();
    for (int i = 0; i < 30; ++i) {
        system->update(0.1f);
        // 30 a second at 0.1 s gives 3 new particles a step. Each stays for at most two steps,
        // which bounds the count at 6; without removal, 30 steps would pile up about 90.
        ASSERT_LE(system->particleCount(), 6u) << "step " << i;
    }
}

TEST_F(ParticleSystemTest, AFinishedSystemIsNoLongerAlive)
{
    data.emitters[0].rateMin = 1000.0f;
    data.emitters[0].limit = 2;
    data.emitters[0].lifeMin = 0.15f;
    data.emitters[0].lifeMax = 0.15f;
    auto system = makeSystem();
    system->update(0.1f);
    system->clearFlags(ParticleSystem::kEmitting);
    int steps = 0;
    // Life is 0.15 s and the first step brought the age to 0.1, so the loop's first step passes
    // it, the second marks and the third removes. The cap of 10 ends the loop if the system never
    // finishes.
    while (system->has(ParticleSystem::kAlive) && steps < 10) {
        system->update(0.1f);
        ++steps;
    }
    EXPECT_EQ(system->particleCount(), 0u);
    EXPECT_EQ(steps, 3) << "aged past life, marked, removed";
}

TEST_F(ParticleSystemTest, ASystemThatDoesNotEmitOnCreationWaitsForASpawnMessage)
{
    data.system.emitOnCreation = 0;
    data.emitters[0].rateMin = 1000.0f;
    data.emitters[0].limit = 3;
    data.emitters[0].position = {0.0f, 0.0f, 0.0f, 1.0f};
    manager->setTickTime(1.0f / 30.0f); // the spawn's advance of 0.05 s runs one tick
    const auto queue = Core::makeRef<Core::MessageQueue>();
    auto system = makeSystem(true, queue.get());
    // At this rate and step particles would be due, so a count of 0 shows that emission is off.
    system->update(0.1f);
    EXPECT_EQ(system->particleCount(), 0u);

    // Bound without a queue, this system serves only as a different target for the message.
    const auto other = makeSystem(true, nullptr);
    queue->post(*Core::makeRef<CollisionMsg>(other.get(), ParticleVector{}, 5.0f, ParticleVector{1, 0, 0, 0}));
    queue->dispatchAll();
    EXPECT_EQ(system->particleCount(), 0u) << "a message for another system";

    queue->post(*Core::makeRef<CollisionMsg>(system.get(), ParticleVector{4, 2, 0, 0}, 5.0f, ParticleVector{1, 0, 0, 0}));
    queue->dispatchAll();
    EXPECT_TRUE(system->has(ParticleSystem::kEmitting));
    // No update is called after the dispatch: handling the message switches emission on and
    // advances the system itself. One tick of 1/30 s would owe about 33 particles, and the limit
    // makes it 3.
    ASSERT_EQ(system->particleCount(), 3u);
    EXPECT_EQ(system->particles()[0].position[0], 4.0f) << "at the message's point";
    EXPECT_EQ(system->particles()[0].direction[0], 1.0f) << "thrown along its direction";
}

TEST_F(ParticleSystemTest, ForcesActWithinTheirTimesAndVolumes)
{
    ParticleForceRecord drag;
    drag.type = 1;
    drag.velocity = 3.0f;
    DragForce dragForce;
    dragForce.setRecord(&drag);
    // A force is updated with the step and a transform before it is applied to particles, the
    // order followed throughout this test.
    dragForce.update(0.1f, kit::identity4());
    Particle p;
    p.speed = 2.0f;
    p.life = 5.0f;
    dragForce.apply(0.1f, p);
    // Drag takes off its velocity per call without scaling by the step: 2 - 3 = -1, held at 0.
    // Scaled by 0.1 s it would have left 1.7.
    EXPECT_EQ(p.speed, 0.0f) << "not -1";

    ParticleForceRecord linear;
    linear.direction = {0.0f, 1.0f, 0.0f, 0.0f};
    linear.velocity = 2.0f;
    LinearForce lift;
    lift.setRecord(&linear);
    lift.update(0.5f, kit::identity4());
    for (const float age : {0.0f, 3.0f, 100.0f}) {
        Particle q;
        q.direction = {1.0f, 0.0f, 0.0f};
        q.speed = 0.0f;
        q.age = age;
        lift.apply(0.5f, q);
        EXPECT_EQ(q.speed, 2.0f) << "time -1/-1 acts at age " << age << ", unscaled by the step";
        // The particle had speed 0, so its old direction along x adds nothing, and the force alone
        // sets the new one.
        EXPECT_EQ(q.direction[1], 1.0f);
    }
    // The force reads the record through the pointer it was given, so these changes take effect
    // without another setRecord. The record must therefore outlive the force.
    linear.timeMin = 1.0f;
    linear.timeMax = 2.0f;
    for (const auto& [age, acts] : std::vector<std::pair<float, bool>>{{0.5f, false}, {1.5f, true}, {2.5f, false}}) {
        Particle q;
        q.age = age;
        lift.apply(0.5f, q);
        EXPECT_EQ(q.speed > 0.0f, acts) << "age " << age;
    }

    ParticleVolumeRecord ball;
    ball.type = 0;
    ball.center = {1.0f, 0.0f, 0.0f, 0.0f};
    ball.radius = 2.0f;
    Sphere sphere;
    sphere.setRecord(&ball);
    // The centre is at x = 1 and the radius is 2: x = 2 lies at distance 1, while x = 3 lies at
    // distance 2, exactly on the surface, and counts as outside.
    EXPECT_TRUE(sphere.contains({2.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(sphere.contains({3.0f, 0.0f, 0.0f})) << "strictly inside";
}

TEST_F(ParticleSystemTest, FadesBlendChannelByChannel)
{
    data.animator.fades = 1;
    data.animator.fadeInPercentage = 0.25f;
    data.animator.fadeInStart = 0xFFFFFFFFu;
    data.animator.fadeInEnd = 0x00000000u;
    ParticleAnimator animator(&manager->generator());
    animator.setData(&data);
    Particle p;
    p.life = 2.0f;
    // Spawning gives the particle the fade's start colour before any step is animated.
    animator.onSpawn(p);
    EXPECT_EQ(p.colour, 0xFFFFFFFFu);
    // The fade-in lasts 0.25 of a life of 2 s, that is 0.5 s, so age 0.25 is halfway: 255 * 0.5 =
    // 127.5 per channel. The age is set by hand and animated with a zero step.
    p.age = 0.25f;
    animator.animate(0.0f, p);
    EXPECT_EQ(p.colour, 0x7F7F7F7Fu) << "each channel 127.5, truncated";
    // A factor of 2 is treated as 1 and gives the second colour unchanged.
    EXPECT_EQ(ParticleAnimator::blend(0x00FF0000u, 0xFF0000FFu, 2.0f), 0xFF0000FFu) << "clamped";
}

TEST_F(ParticleSystemTest, AParticleThroughTheFloorBouncesAndAsksForASpawn)
{
    // Together these settings put a floor at y = 0 with its open side upwards, so a particle at y
    // = -0.5 has gone through.
    data.animator.collisionEnabled = 1;
    data.animator.collisionAxis = 1;
    data.animator.collisionDirection = 1.0f;
    data.animator.collisionOffset = 0.0f;
    data.animator.collisionBounce = 0.6f;
    const auto queue = Core::makeRef<Core::MessageQueue>();
    SpawnLog log;
    const auto connection = queue->connect(CollisionMsg::kId, &log, &SpawnLog::onSpawn);
    ParticleAnimator animator(&manager->generator());
    animator.setData(&data);
    const auto target = makeSystem();
    animator.setSpawn(queue.get(), target.get());
    Particle p;
    p.position = {1.0f, -0.5f, 2.0f};
    p.direction = {0.0f, -1.0f, 0.0f};
    p.speed = 10.0f;
    p.life = 5.0f;
    animator.animate(0.1f, p);
    EXPECT_EQ(p.direction[1], 1.0f);
    EXPECT_FLOAT_EQ(p.speed, 6.0f);
    // The speed after the bounce is 10 * 0.6 = 6. The particle then moves up by 6 * 0.1 = 0.6 from
    // where it was, not from the floor, and ends at y = 0.1.
    EXPECT_FLOAT_EQ(p.position[1], -0.5f + 0.6f);
    queue->dispatchAll();
    ASSERT_EQ(log.messages.size(), 1u);
    const CollisionMsg& message = *log.messages[0];
    EXPECT_EQ(message.target(), target.get());
    // The message carries the speed before the bounce but the direction after it. Its point is the
    // particle's position moved onto the floor, so y is 0 instead of -0.5.
    EXPECT_EQ(message.speed(), 10.0f);
    EXPECT_EQ(message.point(), (ParticleVector{1.0f, 0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(message.direction(), (ParticleVector{0.0f, 1.0f, 0.0f, 0.0f}));

    // Slow particles bounce without a message.
    p.position[1] = -0.5f;
    // The bounce has turned the particle upwards, so height and direction are set back to bring
    // about a second collision.
    p.direction[1] = -1.0f;
    // Speed 4 is too slow to ask for a spawn where 10 was enough, so the log stays at one message.
    p.speed = 4.0f;
    animator.animate(0.1f, p);
    queue->dispatchAll();
    EXPECT_EQ(log.messages.size(), 1u);
    // Detached here because the target is a later local than the animator and its reference is
    // released first.
    animator.setSpawn(nullptr, nullptr);
}

TEST_F(ParticleSystemTest, TheManagersGeneratorIsSeededWith42)
{
    // The fixture makes the manager but no systems, so nothing has drawn from its generator yet
    // and the first numbers can be compared.
    Core::MT19937 reference(42);
    EXPECT_EQ(manager->generator().nextUInt32(), reference.nextUInt32());
}

} // namespace
