#pragma once
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "render/Particles/ParticleData.h"

namespace Render {

class ParticleSystem;

// Asks a particle system to spawn where a particle hit the animator's collision plane.
class CollisionMsg : public Core::Message {
public:
    static constexpr std::uint32_t kId = 24584;

    CollisionMsg(ParticleSystem* target, const ParticleVector& point, float speed, const ParticleVector& direction);
    ~CollisionMsg() override;

    ParticleSystem* target() const { return m_target.get(); }
    const ParticleVector& point() const { return m_point; }
    float speed() const { return m_speed; }
    const ParticleVector& direction() const { return m_direction; }

private:
    Core::RefPtr<ParticleSystem> m_target;
    ParticleVector m_point;
    float m_speed;
    ParticleVector m_direction; // after the bounce
};

} // namespace Render
