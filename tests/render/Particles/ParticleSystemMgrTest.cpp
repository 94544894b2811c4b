// The particle-system manager: fixed ticks, the removal of finished systems, shared pools and the
// factory by type.
#include "render/Particles/ParticleSystemMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Render;

// Records the steps it is given.
class RecordingSystem : public ParticleSystem {
public:
    // Each recorder is given a fresh ParticleUnit of its own, so two recorders never share one.
    explicit RecordingSystem(ParticleSystemMgr* manager) : ParticleSystem(manager, Core::makeRef<ParticleUnit>()) {}
    void update(float dt) override
    {
        // Logged before the base class runs, so the list holds every step exactly as the manager
        // passed it, zero-length ones included.
        steps.push_back(dt);
        ParticleSystem::update(dt);
    }
    std::vector<float> steps;
};

// The tests share a tick of 0.5 s and a record named "smoke" with three emitters, each emitting 10
// particles a second that live exactly 1 s. A test that needs other values changes them before it
// builds its systems.
class ParticleSystemMgrTest : public ::testing::Test {
protected:
    ParticleSystemMgrTest()
    {
        manager = Core::makeRef<ParticleSystemMgr>();
        manager->setTickTime(0.5f);
        data.loaded = 1;
        data.system.name = "smoke";
        data.system.particleMax = 50;
        data.emitters.resize(3);
        for (ParticleEmitterRecord& e : data.emitters) {
            e.rateMin = 10.0f;
            e.lifeMin = 1.0f;
            e.lifeMax = 1.0f;
        }
    }

    Core::RefPtr<RecordingSystem> addRecording()
    {
        auto system = Core::makeRef<RecordingSystem>(manager.get());
        // Bound to the data before the manager gets it, with no message queue. The returned
        // reference lets the test read the log after the manager has stepped the system.
        system->bind(nullptr, &data);
        manager->addSystem(system.get());
        return system;
    }

    Core::RefPtr<ParticleSystem> withEmitters(std::size_t count)
    {
        auto system = manager->create<ParticleSystem>();
        system->bind(nullptr, &data);
        for (std::size_t i = 0; i < count; ++i) {
            auto emitter = manager->create<ParticleEmitter>(0);
            // The index wraps, so a count above the number of records reuses them: with three
            // records, emitter 3 would take record 0 again. The record's address is passed, so
            // data.emitters must have its final size before this runs.
            emitter->setRecord(&data.emitters[i % data.emitters.size()]);
            system->addEmitter(emitter.get());
        }
        return system;
    }

    Core::RefPtr<ParticleSystemMgr> manager;
    ParticleData data;
};

TEST_F(ParticleSystemMgrTest, AFrameIsCutToOneSecondAndSteppedInTicks)
{
    const auto system = addRecording();
    manager->update(2.5f);
    // 2.5 s is cut to 1.0 s, which gives two full ticks of 0.5 s. The remainder is stepped even
    // when it is zero, hence the third entry.
    EXPECT_EQ(system->steps, (std::vector<float>{0.5f, 0.5f, 0.0f}));
    system->steps.clear();
    manager->update(0.7f);
    ASSERT_EQ(system->steps.size(), 2u);
    EXPECT_EQ(system->steps[0], 0.5f);
    // 0.7 - 0.5 is not exactly 0.2 in float, so only the remainder needs a tolerance.
    EXPECT_NEAR(system->steps[1], 0.2f, 1e-6f);
    system->steps.clear();
    manager->update(-0.1f);
    EXPECT_TRUE(system->steps.empty()) << "a negative frame does nothing";
}

TEST_F(ParticleSystemMgrTest, AFinishedSystemLeavesInTheStepItsLastParticleGoes)
{
    data.emitters.resize(1);
    data.emitters[0].limit = 1;
    data.emitters[0].rateMin = 100.0f;
    // A tick longer than the 0.3 s frames makes each update a single step of 0.3 s, so the ages
    // below can be counted by hand.
    manager->setTickTime(0.4f);
    auto system = withEmitters(1);
    auto animator = manager->create<ParticleAnimator>(0);
    animator->setData(&data);
    system->setAnimator(animator.get());
    manager->addSystem(system.get());
    manager->update(0.3f); // emitted, age 0.3
    // The one particle is already out. Emission has to be off for the system to count as finished
    // once that particle is gone.
    system->clearFlags(ParticleSystem::kEmitting);
    manager->update(0.3f); // 0.6
    manager->update(0.3f); // 0.9
    manager->update(0.3f); // 1.2: past its life
    manager->update(0.3f); // marked dead
    EXPECT_EQ(manager->systems().size(), 1u);
    EXPECT_EQ(system->particleCount(), 1u);
    manager->update(0.3f); // compacted away
    EXPECT_EQ(system->particleCount(), 0u);
    EXPECT_TRUE(manager->systems().empty());
}

TEST_F(ParticleSystemMgrTest, SharedSystemsSpreadTheirEmittersRoundRobinOverThePool)
{
    const auto first = withEmitters(3);
    const auto second = withEmitters(2);
    for (const auto& system : {first, second}) {
        system->setFlags(ParticleSystem::kShared);
        manager->addSystem(system.get());
        // Sharing creates one instance per emitter and places each in the next system of the pool,
        // which is found under the record's name.
        manager->shareSystem(system.get(), nullptr, nullptr, &data, nullptr);
    }
    const ParticleSystemMgr::Pool* pool = manager->pool("smoke");
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->systems.size(), 7u);
    // The pool's position carries over between calls: the first owner's three emitters fill slots
    // 0 to 2, and the second owner's two continue at 3 and 4 instead of starting again at 0.
    const std::vector<std::pair<const ParticleSystem*, std::uint32_t>> expected = {
        {first.get(), 0}, {first.get(), 1}, {first.get(), 2}, {second.get(), 0}, {second.get(), 1}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(pool->systems[k]->instances().size(), 1u) << k;
        EXPECT_EQ(pool->systems[k]->instances()[0].owner.get(), expected[k].first) << k;
        EXPECT_EQ(pool->systems[k]->instances()[0].emitterIndex, expected[k].second) << k;
    }
    EXPECT_TRUE(pool->systems[5]->instances().empty());
    // Five instances were placed, so the next one would go to slot 5.
    EXPECT_EQ(pool->next, 5u);

    // The owners are not stepped on their own; the pool's systems simulate the cloud.
    manager->update(0.5f);
    EXPECT_EQ(first->particleCount(), 0u);
    EXPECT_GT(pool->systems[0]->particleCount(), 0u);

    // An owner that stops being shared leaves its instances at the pool's next step.
    second->clearFlags(ParticleSystem::kShared);
    manager->update(0.5f);
    // Slot 3 held the second owner's emitter 0. Slot 0 belongs to the first owner, which is still
    // shared, and keeps its instance.
    EXPECT_TRUE(pool->systems[3]->instances().empty());
    EXPECT_EQ(pool->systems[0]->instances().size(), 1u);
}

TEST_F(ParticleSystemMgrTest, InstancesFollowTheirOwnersTransform)
{
    const auto owner = withEmitters(2);
    owner->setFlags(ParticleSystem::kShared);
    kit::Matrix4 frame = kit::identity4();
    frame[12] = 1.0f;
    owner->emitters()[1]->setFrameTransform(frame);
    // The owner is never passed to addSystem: sharing alone is enough for its instances to be kept
    // up to date.
    manager->shareSystem(owner.get(), nullptr, nullptr, &data, nullptr);
    kit::Matrix4 moved = kit::identity4();
    moved[13] = 5.0f;
    // Moved after sharing, so the instance matrix is right only if the update recomputes it from
    // the owner.
    owner->setTransform(moved);
    manager->update(0.5f);
    const ParticleSystemMgr::Pool* pool = manager->pool("smoke");
    // Slot 1 holds the second emitter, the one with a frame transform. Its matrix must combine the
    // frame's shift of 1 in x with the owner's shift of 5 in y.
    const kit::Matrix4& matrix = pool->systems[1]->instances()[0].matrix;
    EXPECT_EQ(matrix[12], 1.0f);
    EXPECT_EQ(matrix[13], 5.0f);
    EXPECT_FALSE(owner->has(ParticleSystem::kTransformChanged)) << "both instances took the change";
}

TEST_F(ParticleSystemMgrTest, TheFactoryMakesObjectsByType)
{
    EXPECT_TRUE(dynamic_cast<PointEmitter*>(manager->create<ParticleEmitter>(0).get()));
    EXPECT_TRUE(dynamic_cast<VolumeEmitter*>(manager->create<ParticleEmitter>(1).get()));
    // An unknown type yields a null reference for emitters, forces and volumes, so callers have to
    // check the result. Animators differ, as shown at the end of this test.
    EXPECT_FALSE(manager->create<ParticleEmitter>(2));
    EXPECT_TRUE(dynamic_cast<LinearForce*>(manager->create<ParticleForce>(0).get()));
    EXPECT_TRUE(dynamic_cast<DragForce*>(manager->create<ParticleForce>(1).get()));
    EXPECT_FALSE(manager->create<ParticleForce>(5));
    EXPECT_TRUE(dynamic_cast<Sphere*>(manager->create<ForceVolume>(0).get()));
    EXPECT_FALSE(manager->create<ForceVolume>(1));

    // The inherited constructor lets the creator below build it from the generator it is handed.
    struct Special : ParticleAnimator {
        using ParticleAnimator::ParticleAnimator;
    };
    manager->registerAnimatorType(7, [](Core::MT19937* generator) -> ParticleAnimator* {
        return new Special(generator);
    });
    EXPECT_TRUE(dynamic_cast<Special*>(manager->create<ParticleAnimator>(7).get()));
    const auto generic = manager->create<ParticleAnimator>(1);
    ASSERT_TRUE(generic);
    // typeid compares the exact dynamic type. A dynamic_cast to ParticleAnimator would also
    // succeed for a subclass such as Special.
    EXPECT_EQ(typeid(*generic), typeid(ParticleAnimator)) << "types without a class get the generic animator";
}

} // namespace
