/*
 * Creates particle objects through the factory, steps the systems and passes their units to the
 * batches. A frame runs update(), then fillUnits(), then submit(), because submission goes by the
 * filled marks that filling leaves. Systems in m_systems are stepped, submitted and dropped here
 * unless marked kShared; pooled systems are stepped and submitted through m_pools and stay until
 * releaseAll(). The tick time has to be set before anything moves, and that includes the initial
 * run of a new pool.
 */
#include "render/Particles/ParticleSystemMgr.h"

#include "render/Batch.h"
#include "render/Particles/ForceVolume.h"

#include <algorithm>

namespace Render {

namespace {

Core::ReferencedObject* createEmitter(ParticleSystemMgr* manager, std::uint32_t type)
{
    switch (type) {
    case 0:
        return new PointEmitter(&manager->generator());
    case 1:
        return new VolumeEmitter(&manager->generator());
    default:
        return nullptr;
    }
}

Core::ReferencedObject* createSystem(ParticleSystemMgr* manager, std::uint32_t)
{
    return new ParticleSystem(manager, Core::makeRef<ParticleUnit>());
}

Core::ReferencedObject* createForce(ParticleSystemMgr*, std::uint32_t type)
{
    switch (type) {
    case 0:
        return new LinearForce();
    case 1:
        return new DragForce();
    default:
        return nullptr;
    }
}

Core::ReferencedObject* createVolume(ParticleSystemMgr*, std::uint32_t type)
{
    return type == 0 ? new Sphere() : nullptr;
}

Core::ReferencedObject* createSharedSystem(ParticleSystemMgr* manager, std::uint32_t)
{
    return new SharedSystem(manager, Core::makeRef<SharedParticleUnit>());
}

} // namespace

ParticleSystemMgr::ParticleSystemMgr()
{
    // The type table is read at each creation, so registering or erasing a type affects only
    // animators made afterwards. A type without an entry gets the generic animator.
    registerCreator(ParticleAnimator::kTypeName, [](ParticleSystemMgr* manager, std::uint32_t type) {
        const auto found = manager->m_animatorTypes.find(type);
        if (found != manager->m_animatorTypes.end()) {
            return static_cast<Core::ReferencedObject*>(found->second(&manager->m_generator));
        }
        return static_cast<Core::ReferencedObject*>(new ParticleAnimator(&manager->m_generator));
    });
    registerCreator(ParticleEmitter::kTypeName, &createEmitter);
    registerCreator(ParticleSystem::kTypeName, &createSystem);
    registerCreator(ParticleForce::kTypeName, &createForce);
    registerCreator(ForceVolume::kTypeName, &createVolume);
    registerCreator(SharedSystem::kTypeName, &createSharedSystem);
    // The emitters and animators created here are given this one generator. The fixed seed repeats
    // the same number sequence on each run, but which object gets which number depends on the
    // order in which they draw.
    m_generator.seed(kSeed);
}

// Systems hold an uncounted pointer back to the manager, and advance() reads the tick time through
// it. A system that is still referenced elsewhere must not be advanced after this.
ParticleSystemMgr::~ParticleSystemMgr() { releaseAll(); }

void ParticleSystemMgr::registerAnimatorType(std::uint32_t type, AnimatorCreator creator)
{
    if (creator == nullptr) {
        m_animatorTypes.erase(type);
    } else {
        m_animatorTypes[type] = creator;
    }
}

void ParticleSystemMgr::stepSystem(ParticleSystem& system, float dt)
{
    system.update(dt);
    // Binding follows the step, so it can happen in the first step and is then not repeated, as
    // bindWind() clears the pending flag.
    if (system.has(ParticleSystem::kParameterBindingPending) && system.has(ParticleSystem::kHasParameterBindings)) {
        system.bindWind(m_parameters);
    }
}

void ParticleSystemMgr::update(float frameTime)
{
    // The argument order matters for NaN: std::min returns its first argument when the comparison
    // fails, so a NaN frame time reaches the test below and is refused. Swapped, it would turn
    // into a full kLongestFrame.
    float t = std::min(frameTime, kLongestFrame);
    // The tick time is set before the first step; without one nothing runs.
    if (!(t >= 0.0f) || !(m_tickTime > 0.0f)) {
        return;
    }
    // Full ticks run first, then one step with what is left: at a tick of 0.25, a frame of 0.625
    // gives steps of 0.25, 0.25 and 0.125. A frame of exactly 0.5 ends with a step of 0, which
    // moves no particles but still lists the dead.
    for (;;) {
        const float f = t > m_tickTime ? m_tickTime : t;
        for (std::size_t i = 0; i < m_systems.size(); ++i) {
            if (!m_systems[i]->has(ParticleSystem::kShared)) {
                stepSystem(*m_systems[i], f);
            }
        }
        for (auto& [name, pool] : m_pools) {
            for (const auto& system : pool.systems) {
                stepSystem(*system, f);
            }
        }
        for (std::size_t i = 0; i < m_systems.size();) {
            const ParticleSystem& system = *m_systems[i];
            if (!system.has(ParticleSystem::kShared) && !system.has(ParticleSystem::kAlive)) {
                // The last system fills the gap, so the order of m_systems is not kept. The index
                // stays where it is because the system moved in has not been tested yet.
                m_systems[i] = std::move(m_systems.back());
                m_systems.pop_back();
                continue;
            }
            ++i;
        }
        if (f < m_tickTime) {
            break;
        }
        t -= m_tickTime;
        if (t < 0.0f) {
            break;
        }
    }
}

void ParticleSystemMgr::fillUnits()
{
    for (const auto& system : m_systems) {
        ParticleUnit* unit = system->unit();
        if (unit == nullptr) {
            continue;
        }
        // The mark is cleared first and set again only by a successful fill, so an empty system or
        // a failed buffer lock leaves the unit out of a normal submit().
        unit->setFilled(false);
        if (system->particleCount() > 0) {
            unit->fillUnit(*system);
        }
    }
    for (auto& [name, pool] : m_pools) {
        for (const auto& system : pool.systems) {
            system->unit()->setFilled(false);
            if (system->particleCount() > 0) {
                system->fillShared();
            }
        }
    }
}

namespace {

void submitUnit(const ParticleUnit& unit, std::span<Batch* const> batches)
{
    Unit* renderUnit = unit.renderUnit();
    if (renderUnit == nullptr) {
        return;
    }
    const std::uint32_t mask = unit.batchMask();
    for (std::size_t j = 0; j < batches.size(); ++j) {
        // A mask of 5 picks batches 0 and 2. The bound on j keeps the shift defined, so batches
        // from index 32 on are reached only with mask 0.
        const bool named = mask == 0 || (j < 32 && (mask & (1u << j)) != 0);
        if (named && batches[j] != nullptr) {
            batches[j]->add(renderUnit);
        }
    }
}

} // namespace

void ParticleSystemMgr::submit(std::span<Batch* const> batches, bool all)
{
    for (const auto& system : m_systems) {
        const ParticleUnit* unit = system->unit();
        if (!system->has(ParticleSystem::kShared) && unit != nullptr && (unit->isFilled() || all)) {
            submitUnit(*unit, batches);
        }
    }
    for (auto& [name, pool] : m_pools) {
        for (const auto& system : pool.systems) {
            const ParticleUnit* unit = system->unit();
            if (unit != nullptr && (unit->isFilled() || all)) {
                submitUnit(*unit, batches);
            }
        }
    }
}

void ParticleSystemMgr::addSystem(ParticleSystem* system)
{
    if (system != nullptr) {
        m_systems.emplace_back(system);
    }
}

void ParticleSystemMgr::clearSystems() { m_systems.clear(); }

void ParticleSystemMgr::releaseAll()
{
    m_systems.clear();
    m_pools.clear();
}

const ParticleSystemMgr::Pool* ParticleSystemMgr::pool(const std::string& effectName) const
{
    const auto found = m_pools.find(effectName);
    // The pointer stays valid while other pools are added, since unordered_map does not move its
    // elements, but releaseAll() ends it.
    return found != m_pools.end() ? &found->second : nullptr;
}

ParticleSystemMgr::Pool ParticleSystemMgr::makePool(Device* device, ParticleMaterials* materials,
                                                    const ParticleData* data)
{
    Pool pool;
    for (std::uint32_t k = 0; k < kPoolSize; ++k) {
        const Core::RefPtr<SharedSystem> system = create<SharedSystem>();
        system->bind(nullptr, data);
        ParticleUnit& unit = *system->unit();
        // The unit has to be set up before the material is given, because setMaterial() does
        // nothing without a render unit.
        unit.setupUnit(device, kPoolCapacity);
        if (materials != nullptr) {
            const ParticleMaterials::Found found = materials->particleMaterial(data->system.name);
            unit.setMaterial(found.material);
            unit.setBatchMask(found.batchMask);
        }
        for (const ParticleEmitterRecord& record : data->emitters) {
            if (const auto emitter = create<ParticleEmitter>(record.type)) {
                // The record is set before addEmitter(), which reads its param. Emitters and
                // forces are given pointers into the data, so the data and its record lists must
                // stay in place as long as the pool lives.
                emitter->setRecord(&record);
                system->addEmitter(emitter.get());
            }
        }
        for (const ParticleForceRecord& record : data->forces) {
            if (const auto force = create<ParticleForce>(record.type)) {
                force->setRecord(&record);
                if (record.volume.type >= 0) {
                    const auto sphere = Core::makeRef<Sphere>();
                    sphere->setRecord(&record.volume);
                    force->setVolume(sphere.get());
                }
                system->addForce(force.get());
            }
        }
        if (const auto animator = create<ParticleAnimator>(data->animator.type)) {
            animator->setData(data);
            system->setAnimator(animator.get());
        }
        // Runs last, when emitters, forces and animator are attached, so the cloud is already
        // developed when first shown.
        if (data->system.initialTime > kParticleEpsilon) {
            system->advance(data->system.initialTime);
        }
        pool.systems.push_back(system);
    }
    return pool;
}

void ParticleSystemMgr::shareSystem(ParticleSystem* system, Device* device, ParticleMaterials* materials,
                                    const ParticleData* data, Core::MessageQueue*)
{
    if (system == nullptr || data == nullptr) {
        return;
    }
    const std::string& name = data->system.name;
    auto found = m_pools.find(name);
    // Pools are keyed by effect name alone: device, materials and data count only for the first
    // system of a name, and later ones join the pool as it stands.
    if (found == m_pools.end()) {
        found = m_pools.emplace(name, makePool(device, materials, data)).first;
    }
    Pool& pool = found->second;
    for (std::uint32_t i = 0; i < system->emitters().size(); ++i) {
        // Each emitter goes to the next pooled system, and the position carries over between
        // calls. With seven systems and next at 5, three emitters go to 5, 6 and 0, leaving next
        // at 1.
        pool.systems[pool.next]->addInstance(system, i);
        pool.next = pool.next + 1 >= pool.systems.size() ? 0 : pool.next + 1;
    }
}

} // namespace Render
