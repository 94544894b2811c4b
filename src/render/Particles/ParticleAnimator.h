#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Particles/Particle.h"
#include "render/Particles/ParticleData.h"

#include <vector>

namespace Core {
class MT19937;
} // namespace Core

namespace Render {

class ParticleSystem;

// Moves, ages, turns, fades, bounces and resizes the particles of a system by its effect's
// animator record. Derived animators (made by the manager's factory by record type) change how
// particles start or move.
class ParticleAnimator : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::ParticleAnimator";

    // The generator is the manager's and outlives the animator.
    explicit ParticleAnimator(Core::MT19937* generator);
    ~ParticleAnimator() override;

    // A fresh particle starts with the fade-in start colour when the effect fades in.
    virtual void onSpawn(Particle& particle);
    virtual void update(float dt);
    virtual void animate(float dt, Particle& particle);
    virtual const ParticleData* data() const { return m_data; }
    // Stores the data and draws its variance vectors.
    virtual void setData(const ParticleData* data);

    // Collisions post spawn messages for the target to the queue (both may be null).
    void setSpawn(Core::MessageQueue* queue, ParticleSystem* target);
    const std::vector<ParticleVector>& varianceVectors() const { return m_variance; }

    // blend(s, e, k) of two ARGB colours channel by channel, clamped, truncated.
    static std::uint32_t blend(std::uint32_t start, std::uint32_t end, float k);

protected:
    const ParticleData* m_data = nullptr;
    std::vector<ParticleVector> m_variance;
    Core::MT19937* m_generator;
    Core::RefPtr<Core::MessageQueue> m_spawnQueue;
    ParticleSystem* m_spawnTarget = nullptr; // not counted: the owner's secondary system
};

} // namespace Render
