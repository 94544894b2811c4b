#pragma once
#include "core/Factory.h"
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Particles/ParticleSystem.h"
#include "render/Particles/SharedSystem.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {
class MessageQueue;
} // namespace Core

namespace Render {

class Batch;
class Device;
class Material;

// Where a shared pool finds the material of its effect (the asset of the effect's name).
class ParticleMaterials {
public:
    struct Found {
        Material* material = nullptr;
        std::uint32_t batchMask = 0;
    };
    virtual Found particleMaterial(const std::string& effectName) = 0;

protected:
    ~ParticleMaterials() = default;
};

// Owns the client's particle systems and makes every particle object by type name. Steps the
// systems in fixed ticks, fills their units and hands them to the views' batches; keeps the
// shared pools that let many objects show one simulated cloud. Main thread only.
class ParticleSystemMgr : public Core::ReferencedObject,
                          public Core::Factory<ParticleSystemMgr, Core::ReferencedObject, std::uint32_t> {
public:
    using AnimatorCreator = ParticleAnimator* (*)(Core::MT19937* generator);

    static constexpr std::uint32_t kSeed = 42;
    static constexpr std::uint32_t kPoolSize = 7;
    static constexpr std::uint32_t kPoolCapacity = 16384;
    // A longer frame is cut to this many seconds.
    static constexpr float kLongestFrame = 1.0f;

    struct Pool {
        std::uint32_t next = 0;
        std::vector<Core::RefPtr<SharedSystem>> systems;
    };

    ParticleSystemMgr();
    ~ParticleSystemMgr() override;

    // The animator class of an animator record's type (types without one get the generic
    // animator); the client registers its own.
    void registerAnimatorType(std::uint32_t type, AnimatorCreator creator);

    // Steps every system by the frame time in ticks of the tick time.
    void update(float frameTime);
    void fillUnits();
    // Adds each filled unit (every unit with `all`) to the batches its mask names.
    void submit(std::span<Batch* const> batches, bool all);
    void addSystem(ParticleSystem* system);
    void clearSystems();
    void releaseAll();
    // Spreads the system's emitters round robin over the pool of its effect (made when absent).
    void shareSystem(ParticleSystem* system, Device* device, ParticleMaterials* materials, const ParticleData* data,
                     Core::MessageQueue* queue);

    float tickTime() const { return m_tickTime; }
    void setTickTime(float seconds) { m_tickTime = seconds; }
    std::uint32_t ticksPerSecond() const { return m_ticksPerSecond; }
    void setTicksPerSecond(std::uint32_t ticks) { m_ticksPerSecond = ticks; }
    std::uint32_t particleBudget() const { return m_particleBudget; }
    void setParticleBudget(std::uint32_t budget) { m_particleBudget = budget; }
    std::uint32_t configured() const { return m_configured; }
    void setConfigured(std::uint32_t flags) { m_configured = flags; }
    Core::MT19937& generator() { return m_generator; }
    const std::vector<Core::RefPtr<ParticleSystem>>& systems() const { return m_systems; }
    const Pool* pool(const std::string& effectName) const;
    ParticleParameterMap& parameters() { return m_parameters; }
    std::uint32_t parameterVersion() const { return m_parameterVersion; }
    void setParameterVersion(std::uint32_t version) { m_parameterVersion = version; }

private:
    void stepSystem(ParticleSystem& system, float dt);
    Pool makePool(Device* device, ParticleMaterials* materials, const ParticleData* data);

    std::uint32_t m_ticksPerSecond = 30;
    float m_tickTime = 0.0f;
    std::uint32_t m_particleBudget = 0;
    Core::MT19937 m_generator;
    std::uint32_t m_configured = 0;
    std::vector<Core::RefPtr<ParticleSystem>> m_systems;
    std::unordered_map<std::string, Pool> m_pools;
    ParticleParameterMap m_parameters;
    std::uint32_t m_parameterVersion = 0;
    std::map<std::uint32_t, AnimatorCreator> m_animatorTypes;
};

} // namespace Render
