/*
 * Steps one particle effect: emission, removal of the dead, animation and forces run over a single
 * particle array inside update(). Data has to arrive through bind() or setData() first, because it
 * sets the capacity that limits emission. A particle found dead in one step is listed in m_dead
 * and taken out by compact() in the next. The flags carry state between calls: an emptied system
 * that has emitted and no longer emits loses kAlive, which the manager reads to drop it.
 */
#include "render/Particles/ParticleSystem.h"

#include "render/Particles/CollisionMsg.h"
#include "render/Particles/ParticleSystemMgr.h"

#include <algorithm>
#include <cmath>

namespace Render {

ParticleSystem::ParticleSystem(ParticleSystemMgr* manager, Core::RefPtr<ParticleUnit> unit)
    : m_manager(manager)
    , m_transform(kit::identity4())
    , m_unit(std::move(unit))
{
}

// Members are destroyed in reverse order of declaration, so without this reset the connection
// would outlast m_emitters, which onSpawnMessage() reads.
ParticleSystem::~ParticleSystem() { m_spawnConnection.reset(); }

void ParticleSystem::bind(Core::MessageQueue* spawnQueue, const ParticleData* data)
{
    if (spawnQueue != nullptr) {
        m_spawnConnection = spawnQueue->connect(CollisionMsg::kId, this, &ParticleSystem::onSpawnMessage);
    }
    m_transform = kit::identity4();
    setData(data);
}

void ParticleSystem::setData(const ParticleData* data)
{
    m_data = data;
    if (data == nullptr) {
        return;
    }
    m_flags = data->system.emitOnCreation != 0 ? (m_flags | kEmitting) : (m_flags & ~kEmitting);
    if (m_unit) {
        m_unit->setAtlas(data->system.atlas);
    }
    m_capacity = data->system.particleMax;
    // With the full capacity reserved, emitParticles() can grow the array up to m_capacity without
    // reallocating it.
    m_particles.reserve(m_capacity);
    m_dead.reserve(m_capacity);
}

void ParticleSystem::addEmitter(ParticleEmitter* emitter)
{
    if (emitter == nullptr) {
        return;
    }
    m_emitters.emplace_back(emitter);
    if (emitter->record() != nullptr && emitter->record()->param != -1) {
        m_flags |= kHasParameterBindings;
    }
}

void ParticleSystem::addForce(ParticleForce* force)
{
    if (force == nullptr) {
        return;
    }
    m_forces.emplace_back(force);
    // The record has to be set on the force before this call, since param is looked at only here.
    // The flag is one of the two that stepSystem() needs before it calls bindWind().
    if (force->record() != nullptr && force->record()->param != -1) {
        m_flags |= kHasParameterBindings;
    }
}

void ParticleSystem::setTransform(const kit::Matrix4& transform)
{
    m_transform = transform;
    m_flags |= kTransformChanged;
    m_transformAcks = 0;
    // With worldSpace set the unit's matrix is left alone, so moving the system does not shift
    // particles already emitted.
    if (m_data != nullptr && m_data->system.worldSpace == 0 && m_unit) {
        m_unit->setWorld(transform);
    }
}

void ParticleSystem::advance(float seconds)
{
    const float tick = m_manager != nullptr ? m_manager->tickTime() : 0.0f;
    if (!(tick > 0.0f)) {
        return;
    }
    const float ticks = seconds / tick;
    // Whole ticks only; nothing for a negative or unreadable time.
    const auto steps = ticks >= 1.0f ? static_cast<long long>(std::min(ticks, 1.0e6f)) : 0LL;
    // The remainder is dropped: 0.05 seconds at a tick of 0.02 gives 2.5, so two steps run and the
    // last 0.01 is not carried over.
    for (long long i = 0; i < steps; ++i) {
        update(tick);
    }
}

void ParticleSystem::bindWind(const ParticleParameterMap& parameters)
{
    const auto wind = parameters.find("g_wind");
    for (const auto& force : m_forces) {
        if (force->record() != nullptr && force->record()->param == 0 && wind != parameters.end()) {
            force->bindWind(wind->second.get());
        }
    }
    // Cleared even when the map has no "g_wind", so stepSystem() does not ask again by itself.
    m_flags &= ~kParameterBindingPending;
}

void ParticleSystem::onSpawnMessage(const Core::Message& message)
{
    const auto& spawn = static_cast<const CollisionMsg&>(message);
    if (spawn.target() != this || m_emitters.empty()) {
        return;
    }
    if (m_nextSpawnEmitter >= m_emitters.size()) {
        m_nextSpawnEmitter = 0;
    }
    m_flags |= kEmitting;
    m_emitters[m_nextSpawnEmitter]->restartAt(spawn.point(), spawn.direction());
    ++m_nextSpawnEmitter;
    advance(0.05f);
}

void ParticleSystem::emitParticles(float dt)
{
    for (const auto& emitter : m_emitters) {
        // Testing for a full system first also protects the unsigned subtraction below, which
        // would wrap if a smaller particleMax had left more particles than the capacity.
        if (!emitter->isEnabled() || m_particles.size() >= m_capacity) {
            emitter->refreshRecord();
            continue;
        }
        emitter->updatePlacement(dt);
        const float owed = emitter->owedCount(dt);
        const std::size_t room = m_capacity - m_particles.size();
        // The clamp precedes the cast because converting a float too large for size_t is
        // undefined. With 10 places free, 3.7 owed makes 3 particles and 12.7 owed makes 10.
        const std::size_t n = owed > 0.0f ? std::min(room, static_cast<std::size_t>(std::min(owed, 1.0e9f))) : 0;
        const std::size_t first = m_particles.size();
        m_particles.resize(first + n);
        for (std::size_t i = first; i < first + n; ++i) {
            m_flags |= kHasEmitted;
            emitter->emit(m_particles[i]);
            if (m_animator) {
                m_animator->onSpawn(m_particles[i]);
            }
        }
        emitter->refreshRecord();
    }
}

void ParticleSystem::compact()
{
    // Every particle without life goes, also one that died unlisted (a fresh particle of life
    // 0): the count is what stays.
    const auto first = std::find_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& p) { return p.life < kParticleEpsilon; });
    if (first != m_particles.end()) {
        auto kept = first;
        for (auto it = std::next(first); it != m_particles.end(); ++it) {
            if (it->life > kParticleEpsilon) {
                *kept++ = *it;
            }
        }
        m_particles.erase(kept, m_particles.end());
    }
    // The listed indices stop matching once the survivors have moved down.
    m_dead.clear();
}

void ParticleSystem::update(float dt)
{
    if ((m_flags & kDataLoadedSeen) == 0 && m_data != nullptr && m_data->loaded != 0) {
        m_flags |= kDataLoadedSeen;
    }
    if ((m_flags & kEmitting) != 0) {
        emitParticles(dt);
    }
    // Emission has already run, so the dead still took up capacity there; places freed here are
    // open to emission from the next step.
    if (!m_dead.empty()) {
        compact();
    }
    if (m_animator) {
        m_animator->update(dt);
    }
    for (const auto& force : m_forces) {
        force->update(dt, m_transform);
    }
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        if (p.isDead() && m_dead.size() < m_capacity) {
            m_dead.push_back(static_cast<std::uint32_t>(i));
            p.life = 0.0f;
            p.colour = 0;
            continue;
        }
        if (!(dt > 0.0f)) {
            continue;
        }
        if (m_animator) {
            m_animator->animate(dt, p);
        }
        for (const auto& force : m_forces) {
            const ForceVolume* volume = force->volume();
            if (volume == nullptr || volume->contains(p.position)) {
                force->apply(dt, p);
            }
        }
    }
    // A system that has not emitted yet stays alive while idle, so one waiting for its spawn
    // message is not dropped.
    if (m_particles.empty() && (m_flags & kHasEmitted) != 0 && (m_flags & kEmitting) == 0) {
        m_flags &= ~kAlive;
    }
    if (m_secondary) {
        m_secondary->setTransform(m_transform);
        m_secondary->update(dt);
    }
}

} // namespace Render
