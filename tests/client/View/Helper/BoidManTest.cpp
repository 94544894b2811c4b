// The town's flock: the steering of one step (attraction, separation, height hold, damping, least
// speed, banking), the step's limits and the pose a bird's component makes of it.
#include "client/View/Helper/BoidMan.h"
#include "client/View/Object/BirdComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using anim::Vector4;
using Client::BoidMan;

float speedOf(const Vector4& v) { return anim::length3(v); }

TEST(BoidManTest, AStepLongerThanASecondCountsAsOne)
{
    BoidMan clamped;
    BoidMan second;
    for (BoidMan* flock : {&clamped, &second}) {
        flock->target = {100.0f, 10.0f, 0.0f, 0.0f};
        flock->addBoid({0.0f, 10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 8.0f, 0.0f}, nullptr);
    }
    clamped.update(5.0f);
    second.update(1.0f);
    EXPECT_EQ(clamped.boids()[0].position, second.boids()[0].position);
    EXPECT_EQ(clamped.boids()[0].velocity, second.boids()[0].velocity);
}

TEST(BoidManTest, APausedStepMovesNothingAndOnlyLiftsASlowBirdToTheLeastSpeed)
{
    BoidMan flock;
    flock.target = {50.0f, 10.0f, 50.0f, 0.0f};
    flock.addBoid({0.0f, 10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 9.0f, 0.0f}, nullptr);  // fast enough
    flock.addBoid({20.0f, 10.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f, 0.0f}, nullptr); // speed 5
    flock.update(0.0f);
    const auto& birds = flock.boids();
    EXPECT_EQ(birds[0].position, (Vector4{0.0f, 10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(birds[0].velocity, (Vector4{0.0f, 0.0f, 9.0f, 0.0f}));
    EXPECT_EQ(birds[0].up, (Vector4{0.0f, 1.0f, 0.0f, 0.0f})) << "no change of velocity banks level";
    EXPECT_EQ(birds[1].position, (Vector4{20.0f, 10.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(birds[1].velocity.x, 3.6f) << "speed 6 in its own direction";
    EXPECT_FLOAT_EQ(birds[1].velocity.y, 4.8f);
    EXPECT_FLOAT_EQ(speedOf(birds[1].velocity), 6.0f);
    // The lift is a change of velocity: it banks along it.
    EXPECT_GT(birds[1].up.x, 0.0f);
}

TEST(BoidManTest, ABirdAtRestStaysAtRest)
{
    BoidMan flock;
    flock.target = {0.0f, 0.0f, 0.0f, 0.0f}; // at the bird: no pull, no height to hold
    flock.addBoid({}, {}, nullptr);
    flock.update(0.0f);
    EXPECT_EQ(flock.boids()[0].velocity, Vector4{});
}

// One step of one bird at a place with the target given, from a velocity whose change is easy to
// read back: v' = (v + steer dt)(1 - 0.3 dt).
Vector4 steerOf(BoidMan& flock, std::size_t bird, const Vector4& velocity, float dt)
{
    flock.update(dt);
    const Vector4 v = flock.boids()[bird].velocity * (1.0f / (1.0f - 0.3f * dt));
    return (v - velocity) * (1.0f / dt);
}

TEST(BoidManTest, TheSteeringPullsToTheTargetAndHoldsTheHeight)
{
    struct Case {
        float height;
        float lift; // the extra upward steering
    };
    // target.y = 10: a bird at 10 gets 10 + 0, one at 20 gets 10 - 10.
    for (const Case c : {Case{10.0f, 10.0f}, Case{20.0f, 0.0f}, Case{0.0f, 20.0f}}) {
        BoidMan flock;
        flock.target = {100.0f, 10.0f, 0.0f, 0.0f};
        const Vector4 fast{0.0f, 0.0f, 50.0f, 0.0f};
        flock.addBoid({0.0f, c.height, 0.0f, 0.0f}, fast, nullptr);
        const Vector4 steer = steerOf(flock, 0, fast, 0.01f);
        const Vector4 toTarget = anim::normalised3(Vector4{100.0f, 10.0f - c.height, 0.0f, 0.0f});
        EXPECT_NEAR(steer.x, 5.0f * toTarget.x, 1e-2f) << c.height;
        EXPECT_NEAR(steer.y, 5.0f * toTarget.y + c.lift, 1e-2f) << c.height;
        EXPECT_NEAR(steer.z, 0.0f, 1e-2f) << c.height;
    }
}

TEST(BoidManTest, TwoBirdsOneApartEachSteerThreeAwayFromTheOther)
{
    BoidMan flock;
    // The target level with both and far off along z: its pull has no x part.
    flock.target = {0.5f, 10.0f, 1.0e6f, 0.0f};
    const Vector4 fast{0.0f, 0.0f, 50.0f, 0.0f};
    flock.addBoid({0.0f, 10.0f, 0.0f, 0.0f}, fast, nullptr);
    flock.addBoid({1.0f, 10.0f, 0.0f, 0.0f}, fast, nullptr);
    const float dt = 0.001f;
    flock.update(dt);
    const float keep = 1.0f - 0.3f * dt;
    const float firstSteer = (flock.boids()[0].velocity.x / keep) / dt;
    // The second bird sees the first where it has moved to in this step: barely further.
    const float secondSteer = (flock.boids()[1].velocity.x / keep) / dt;
    EXPECT_NEAR(firstSteer, -3.0f, 1e-2f);
    EXPECT_NEAR(secondSteer, 3.0f, 2e-2f);
}

TEST(BoidManTest, TheFlockCirclesItsTargetAndNeverStops)
{
    BoidMan flock;
    flock.target = {0.0f, 10.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        flock.addBoid({static_cast<float>(i * 3), 10.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, nullptr);
    }
    float nearest = 1.0e9f;
    float farthest = 0.0f;
    for (int step = 0; step < 300; ++step) {
        flock.update(0.05f);
        for (const BoidMan::Boid& bird : flock.boids()) {
            EXPECT_GE(speedOf(bird.velocity), 6.0f - 1e-4f);
            if (step > 100) {
                const float d = anim::length3(bird.position - flock.target);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
            }
        }
    }
    // Overshooting and turning back, the birds stay around the target.
    EXPECT_LT(farthest, 40.0f);
    EXPECT_GT(farthest, 1.0f);
}

TEST(BoidManTest, AZeroVelocityOrUpStaysZeroInThePose)
{
    Client::BirdComponent bird({}, nullptr);
    bird.setPose({0.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 6.0f, 7.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(bird.pose().axis(0), Vector4{});
    EXPECT_EQ(bird.pose().axis(1), Vector4{});
    EXPECT_EQ(bird.pose().axis(2), Vector4{});
    EXPECT_EQ(bird.pose().translation(), (Vector4{5.0f, 6.0f, 7.0f, 1.0f}));
}

} // namespace
