/*
 * Adds to a thrown sprite's rotation the full-circle angle of its x-z direction, from the arc
 * cosine of x and the sign of z.
 */
#include "client/View/Helper/BowWaveAnimator.h"

#include <cmath>

namespace Client {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The arc cosine with its argument held to -1 … 1.
float clampedAcos(float x)
{
    if (x >= 1.0f) {
        return 0.0f;
    }
    if (x <= -1.0f) {
        return 3.14159265f;
    }
    return std::acos(x);
}

} // namespace

Render::ParticleAnimator* BowWaveAnimator::create(Core::MT19937* generator) { return new BowWaveAnimator(generator); }

void BowWaveAnimator::onSpawn(Render::Particle& particle)
{
    float angle = clampedAcos(particle.direction[0]);
    // x 0 gives π/2; with z 1 it becomes 3π/2.
    if (particle.direction[2] > 0.0f) {
        angle = kTwoPi - angle;
    }
    particle.rotation += angle;
}

} // namespace Client
