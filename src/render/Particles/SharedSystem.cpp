/*
 * Draws one simulated particle cloud at many places. addInstance stores an owner and emitter index
 * with the matrix of that moment, update steps the cloud and keeps the list and its matrices
 * current, and fillShared copies the particles once per enabled place into the unit's vertex
 * buffer, up to its capacity. fillShared uses the stored matrices as they are, so a moved owner is
 * drawn at its new place only after an update.
 */
#include "render/Particles/SharedSystem.h"

#include "render/Mesh.h"
#include "render/VertexBuffer.h"

#include <algorithm>

namespace Render {

SharedSystem::SharedSystem(ParticleSystemMgr* manager, Core::RefPtr<SharedParticleUnit> unit)
    : ParticleSystem(manager, Core::RefPtr<ParticleUnit>(unit.get()))
{
}

SharedSystem::~SharedSystem() = default;

kit::Matrix4 SharedSystem::instanceMatrix(const ParticleSystem& owner, std::uint32_t emitterIndex)
{
    const auto& emitters = owner.emitters();
    // An index past the owner's emitters still gives a matrix, but emitterEnabled counts such a
    // place as disabled, so nothing is drawn there.
    if (emitterIndex >= emitters.size()) {
        return owner.transform();
    }
    return kit::multiply4(emitters[emitterIndex]->frameTransform(), owner.transform());
}

void SharedSystem::addInstance(ParticleSystem* owner, std::uint32_t emitterIndex)
{
    Instance instance;
    instance.owner = owner;
    instance.emitterIndex = emitterIndex;
    instance.matrix = instanceMatrix(*owner, emitterIndex);
    m_instances.push_back(std::move(instance));
}

void SharedSystem::update(float dt)
{
    ParticleSystem::update(dt);
    for (std::size_t i = 0; i < m_instances.size();) {
        Instance& instance = m_instances[i];
        ParticleSystem& owner = *instance.owner;
        if (!owner.has(kShared)) {
            // The last instance moves into this place, which is looked at again.
            instance = std::move(m_instances.back());
            m_instances.pop_back();
            continue;
        }
        if (owner.has(kTransformChanged)) {
            instance.matrix = instanceMatrix(owner, instance.emitterIndex);
            // Several instances may share an owner, so the flag has to outlast the first one that
            // sees it. With three emitters, an instance finding 0 or 1 acknowledgements
            // acknowledges and one finding 2 clears the flag. Without emitters the signed limit is
            // -1 and the flag is cleared at once.
            const auto emitterCount = static_cast<std::int32_t>(owner.emitters().size());
            if (owner.transformAcknowledgements() >= emitterCount - 1) {
                owner.clearFlags(kTransformChanged);
            } else {
                owner.acknowledgeTransform();
            }
        }
        ++i;
    }
}

bool SharedSystem::emitterEnabled(const Instance& instance)
{
    const auto& emitters = instance.owner->emitters();
    return instance.emitterIndex < emitters.size() && emitters[instance.emitterIndex]->isEnabled();
}

void SharedSystem::fillShared()
{
    ParticleUnit& unit = *m_unit;
    if (m_instances.empty()) {
        return;
    }
    const auto places = static_cast<std::size_t>(std::count_if(m_instances.begin(), m_instances.end(), emitterEnabled));
    // With 100 particles, 3 enabled places and a capacity of 250, n is 250: two full copies and 50
    // particles of the third.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(m_particles.size() * places, unit.capacity()));
    Mesh* mesh = unit.mesh();
    VertexBuffer* vertices = unit.vertexBuffer();
    if (n == 0 || mesh == nullptr || vertices == nullptr) {
        if (mesh != nullptr) {
            // An empty part keeps the quads of an earlier fill from being drawn.
            mesh->setPart(0, 0, 0, 0, 0);
        }
        return;
    }
    if (!vertices->isLoaded()) {
        return;
    }
    auto* out = static_cast<char*>(vertices->lock(0, ParticleUnit::kQuadBytes * n, ParticleUnit::kLockDiscard));
    if (out == nullptr) {
        mesh->setPart(0, 0, 0, 0, 0);
        return;
    }
    std::uint32_t written = 0;
    for (const Instance& instance : m_instances) {
        if (!emitterEnabled(instance)) {
            continue;
        }
        for (const Particle& particle : m_particles) {
            if (written == n) {
                break;
            }
            ParticleUnit::writeQuad(out + static_cast<std::size_t>(written) * ParticleUnit::kQuadBytes, particle,
                                    unit.atlas(), &instance.matrix);
            ++written;
        }
    }
    vertices->unlock();
    // A quad is four vertices and two triangles: 250 quads give 1000 vertices and 500 primitives.
    mesh->setPart(0, 0, 4 * n, 0, 2 * n);
    unit.setFilled(true);
}

} // namespace Render
