#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "render/Particles/Particle.h"
#include "render/Particles/ParticleAnimator.h"
#include "render/Particles/ParticleData.h"
#include "render/Particles/ParticleEmitter.h"
#include "render/Particles/ParticleForce.h"
#include "render/Particles/ParticleUnit.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Render {

class ParticleSystemMgr;

// Shader parameters by name that forces bind to ("g_wind").
using ParticleParameterMap = std::unordered_map<std::string, Core::RefPtr<BaseParameter>>;

// One instance of a particle effect: its emitters create particles, its animator moves and ages
// them, its forces change their velocity, its unit draws them. The effect's data is shared and
// never copied. Made by the particle-system manager, stepped by it until it dies out.
class ParticleSystem : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::ParticleSystem";

    enum Flag : std::uint32_t {
        kEmitting = 0x1,
        kAlive = 0x2,
        kHasEmitted = 0x4,
        kDataLoadedSeen = 0x8,
        kHasParameterBindings = 0x10,
        kParameterBindingPending = 0x20,
        kSpawned = 0x40,
        kShared = 0x80,
        kTransformChanged = 0x100,
    };

    ParticleSystem(ParticleSystemMgr* manager, Core::RefPtr<ParticleUnit> unit);
    ~ParticleSystem() override;

    // One step of dt seconds.
    virtual void update(float dt);

    // Subscribes to spawn messages on the queue (when given) and takes the data.
    void bind(Core::MessageQueue* spawnQueue, const ParticleData* data);
    void setData(const ParticleData* data);
    void addEmitter(ParticleEmitter* emitter);
    void addForce(ParticleForce* force);
    void setAnimator(ParticleAnimator* animator) { m_animator = animator; }
    void setSecondary(ParticleSystem* secondary) { m_secondary = secondary; }
    void setTransform(const kit::Matrix4& transform);
    // Whole ticks of the manager's tick time within the seconds.
    void advance(float seconds);
    // Forces of wind records take the map's "g_wind".
    void bindWind(const ParticleParameterMap& parameters);
    void onSpawnMessage(const Core::Message& message);

    std::span<const Particle> particles() const { return m_particles; }
    std::span<Particle> particles() { return m_particles; }
    std::size_t particleCount() const { return m_particles.size(); }
    // The most particles the system holds: the data's particle maximum.
    std::size_t capacity() const { return m_capacity; }
    const std::vector<std::uint32_t>& deadList() const { return m_dead; }
    const ParticleData* data() const { return m_data; }
    ParticleSystemMgr* manager() const { return m_manager; }
    ParticleSystem* secondary() const { return m_secondary.get(); }
    ParticleAnimator* animator() const { return m_animator.get(); }
    const std::vector<Core::RefPtr<ParticleEmitter>>& emitters() const { return m_emitters; }
    const std::vector<Core::RefPtr<ParticleForce>>& forces() const { return m_forces; }
    const kit::Matrix4& transform() const { return m_transform; }
    ParticleUnit* unit() const { return m_unit.get(); }
    std::uint32_t flags() const { return m_flags; }
    bool has(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlags(std::uint32_t flags) { m_flags |= flags; }
    void clearFlags(std::uint32_t flags) { m_flags &= ~flags; }
    std::uint32_t effectId() const { return m_effectId; }
    void setEffectId(std::uint32_t id) { m_effectId = id; }
    std::int32_t transformAcknowledgements() const { return m_transformAcks; }
    void acknowledgeTransform() { ++m_transformAcks; }

protected:
    void emitParticles(float dt);
    void compact();

    std::vector<Particle> m_particles;
    std::size_t m_capacity = 0;
    ParticleSystemMgr* m_manager; // the owner, not counted
    const ParticleData* m_data = nullptr;
    Core::RefPtr<ParticleSystem> m_secondary;
    Core::MessageQueue::ConnectionRef m_spawnConnection;
    kit::Matrix4 m_transform;
    std::vector<std::uint32_t> m_dead;
    Core::RefPtr<ParticleAnimator> m_animator;
    std::vector<Core::RefPtr<ParticleEmitter>> m_emitters;
    std::vector<Core::RefPtr<ParticleForce>> m_forces;
    std::uint32_t m_flags = kEmitting | kAlive | kParameterBindingPending;
    Core::RefPtr<ParticleUnit> m_unit;
    std::uint32_t m_nextSpawnEmitter = 0;
    std::uint32_t m_effectId = 0;
    std::int32_t m_transformAcks = 0;
};

} // namespace Render
