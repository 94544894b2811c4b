#include "client/View/Helper/LeafAnimator.h"

#include <cmath>

namespace Client {

Render::ParticleAnimator* LeafAnimator::create(Core::MT19937* generator) { return new LeafAnimator(generator); }

void LeafAnimator::animate(float dt, Render::Particle& particle)
{
    ParticleAnimator::animate(dt, particle);
    // Without variance vectors (a count of 0, or no emitter) the leaf keeps its direction.
    const auto n = static_cast<std::int64_t>(m_variance.size());
    if (n == 0) {
        return;
    }
    const float share = particle.age / ((particle.life - particle.age) / static_cast<float>(n));
    // Past the end of its life (or beyond what an integer holds) the last vector.
    std::int64_t k = n - 1;
    if (std::isfinite(share) && share >= 0.0f && share < static_cast<float>(n)) {
        k = static_cast<std::int64_t>(share);
    }
    const Render::ParticleVector& vector = m_variance[static_cast<std::size_t>(k)];
    particle.direction = {vector[0], vector[1], vector[2]};
}

} // namespace Client
