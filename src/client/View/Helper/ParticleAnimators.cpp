/*
 * Ties each animator's record type to its static create function, so the particle manager can
 * build client animators without knowing their classes.
 */
#include "client/View/Helper/ParticleAnimators.h"

#include "client/View/Helper/BowWaveAnimator.h"
#include "client/View/Helper/LeafAnimator.h"
#include "render/Particles/ParticleSystemMgr.h"

namespace Client {

void registerParticleAnimators(Render::ParticleSystemMgr& manager)
{
    manager.registerAnimatorType(LeafAnimator::kRecordType, &LeafAnimator::create);
    manager.registerAnimatorType(BowWaveAnimator::kRecordType, &BowWaveAnimator::create);
}

} // namespace Client
