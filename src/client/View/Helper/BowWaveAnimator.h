#pragma once
#include "render/Particles/ParticleAnimator.h"

namespace Client {

// The foam of a ship's bow wave: each sprite is turned by the angle of its direction in the x-z
// plane when it is thrown.
class BowWaveAnimator : public Render::ParticleAnimator {
public:
    static constexpr std::uint32_t kRecordType = 3;

    using ParticleAnimator::ParticleAnimator;

    void onSpawn(Render::Particle& particle) override;

    // The manager's creator of animator records of type 3.
    static Render::ParticleAnimator* create(Core::MT19937* generator);
};

} // namespace Client
