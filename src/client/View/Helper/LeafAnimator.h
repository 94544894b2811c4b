#pragma once
#include "render/Particles/ParticleAnimator.h"

namespace Client {

// Falling leaves: after the ordinary movement each leaf takes the variance vector of its age's
// share of the first half of its life as its direction, and keeps the last one after that.
class LeafAnimator : public Render::ParticleAnimator {
public:
    static constexpr std::uint32_t kRecordType = 1;

    using ParticleAnimator::ParticleAnimator;

    void animate(float dt, Render::Particle& particle) override;

    // The manager's creator of animator records of type 1.
    static Render::ParticleAnimator* create(Core::MT19937* generator);
};

} // namespace Client
