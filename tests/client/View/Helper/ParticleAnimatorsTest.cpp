// The client's particle animators: leaves walking through their variance vectors, bow-wave foam
// turned to face its direction, both made by the manager's factory by record type.
#include "client/View/Helper/BowWaveAnimator.h"
#include "client/View/Helper/LeafAnimator.h"
#include "client/View/Helper/ParticleAnimators.h"
#include "render/Particles/ParticleSystemMgr.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using Render::Particle;

// Drives the animators through their base interface: a test asks the manager for a record type,
// and the behaviour tests hand the result the fixture's data and run a particle through animate or
// onSpawn. The constructor registers the client's types on a fresh manager, so nothing carries
// over between tests. Data is filled in before setData, because the variance vectors are read
// straight after that call.
class ParticleAnimatorsTest : public ::testing::Test {
protected:
    ParticleAnimatorsTest()
    {
        manager = Core::makeRef<Render::ParticleSystemMgr>();
        Client::registerParticleAnimators(*manager);
        data.emitters.resize(1);
        data.emitters[0].direction = {0.0f, -1.0f, 0.0f, 0.0f};
    }

    Core::RefPtr<Render::ParticleSystemMgr> manager;
    Render::ParticleData data;
};

TEST_F(ParticleAnimatorsTest, TheFactoryMakesTheClientsAnimatorsByRecordType)
{
    EXPECT_TRUE(dynamic_cast<Client::LeafAnimator*>(manager->create<Render::ParticleAnimator>(1).get()));
    EXPECT_TRUE(dynamic_cast<Client::BowWaveAnimator*>(manager->create<Render::ParticleAnimator>(3).get()));
    const auto generic = manager->create<Render::ParticleAnimator>(2);
    ASSERT_TRUE(generic);
    // The exact type is compared, because a dynamic_cast to the base would also succeed for a leaf
    // or a bow wave.
    EXPECT_EQ(typeid(*generic), typeid(Render::ParticleAnimator));
}

TEST_F(ParticleAnimatorsTest, ALeafTakesTheVectorOfItsAgesShare)
{
    data.animator.type = 1;
    data.animator.varianceCount = 4;
    const auto leaf = manager->create<Render::ParticleAnimator>(1);
    leaf->setData(&data);
    const auto& vectors = leaf->varianceVectors();
    ASSERT_EQ(vectors.size(), 4u);
    for (const auto& v : vectors) {
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-5f) << "unit vectors";
        EXPECT_LT(v[1], 0.0f) << "biased along the emitter's direction";
    }
    struct Case {
        float ageBefore; // the step of 0.1 s ends at ageBefore + 0.1
        std::size_t vector;
    };
    // With a life of 2, the ages after the step are 0.5, 0.8, 1.0, 1.6 and 2.6. The last vector is
    // reached at half the life and held from there, even for an age beyond the life, so the index
    // never runs past the four vectors.
    for (const Case c : {Case{0.4f, 1}, Case{0.7f, 2}, Case{0.9f, 3}, Case{1.5f, 3}, Case{2.5f, 3}}) {
        Particle p;
        p.life = 2.0f;
        p.age = c.ageBefore;
        p.speed = 1.0f;
        leaf->animate(0.1f, p);
        SCOPED_TRACE(p.age);
        EXPECT_EQ(p.direction[0], vectors[c.vector][0]);
        EXPECT_EQ(p.direction[1], vectors[c.vector][1]);
        EXPECT_EQ(p.direction[2], vectors[c.vector][2]);
        EXPECT_EQ(p.speed, 1.0f) << "the speed stays";
    }
}

TEST_F(ParticleAnimatorsTest, ALeafWithoutVarianceVectorsKeepsItsDirection)
{
    data.animator.varianceCount = 0;
    const auto leaf = manager->create<Render::ParticleAnimator>(1);
    leaf->setData(&data);
    Particle p;
    p.life = 2.0f;
    p.direction = {0.0f, 0.0f, 1.0f};
    leaf->animate(0.1f, p);
    EXPECT_EQ(p.direction, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
}

TEST_F(ParticleAnimatorsTest, BowWaveFoamFacesItsDirection)
{
    data.animator.fadeInPercentage = 0.5f;
    // Fade-in is switched on with a distinctive start colour, so a spawn that applied it would
    // overwrite the 7 set below.
    data.animator.fadeInStart = 0x12345678u;
    const auto wave = manager->create<Render::ParticleAnimator>(3);
    wave->setData(&data);
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        std::array<float, 3> direction;
        float added;
    };
    // The added angle runs from 0 up to a full turn and equals atan2(-z, x): direction (0, 0, 1)
    // gives -pi/2, wrapped to 1.5 pi. It is added to the rotation the particle already has, so
    // 0.25 becomes about 4.96.
    for (const Case c : {Case{{0, 0, 1}, 1.5f * pi}, Case{{0, 0, -1}, 0.5f * pi}, Case{{-1, 0, 0}, pi},
                         Case{{1, 0, 0}, 0.0f}}) {
        Particle p;
        p.direction = c.direction;
        p.rotation = 0.25f;
        p.colour = 7;
        wave->onSpawn(p);
        EXPECT_NEAR(p.rotation, 0.25f + c.added, 1e-5f) << c.direction[0] << " " << c.direction[2];
        EXPECT_EQ(p.colour, 7u) << "no fade-in start colour";
    }
}

} // namespace
