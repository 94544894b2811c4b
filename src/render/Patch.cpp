/*
 * Turns a sector's buffers into something the terrain can cull and draw. The constructor builds
 * one mesh, wraps it in units modelled on the terrain's templates and puts an enlarged box into
 * the visibility list with the patch as its user data. After that, submit hands the units to
 * batches, and applyTexture changes the sector texture through setSectorTexture, which the
 * constructor also uses. The units share the mesh but each has its own parameters, so a texture or
 * world matrix set on one patch stays with it.
 */
#include "render/Patch.h"

#include "core/Vfs/ResourceManagerBase.h"
#include "render/Batch.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Terrain.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/Visibility/List.h"

#include <algorithm>
#include <cmath>

namespace Render {

namespace {

// How much the visible's box exceeds the patch box on every side, as a share of the box's
// half-diagonal.
constexpr float kVisibleMargin = 0.2f;

bool materialLoaded(const Unit& unit) { return unit.material() != nullptr && unit.material()->isLoaded(); }

// A unit of the patch drawing the mesh with the template's material, copies of its parameters
// and the sector's world matrix.
Core::RefPtr<Unit> makeUnit(Device* device, Mesh* mesh, const Unit& source, const kit::Matrix4& world)
{
    Core::RefPtr<Unit> unit = device->create<Unit>();
    if (!unit) {
        return unit;
    }
    unit->setMesh(mesh);
    unit->setMaterial(source.material());
    if (const StateSet* parameters = source.stateSet()) {
        // The parameters are cloned, not shared, so a later change to this unit's copies does not
        // reach the template or the other patches made from it.
        for (const Core::RefPtr<BaseParameter>& parameter : parameters->parameters()) {
            unit->stateSet()->add(parameter->clone().get());
        }
    }
    unit->stateSet()->add(Core::makeRef<MatrixParameter>("g_World", world).get());
    return unit;
}

} // namespace

Patch::Patch(Device* device, const Description& description, Visibility::List* list)
    : m_primarySampler(description.primarySampler), m_bounds(description.box)
{
    Core::RefPtr<Mesh> mesh = device->create<Mesh>();
    if (mesh) {
        // Stream 0 carries the positions and each colour buffer follows in a stream of its own:
        // two colour buffers make three streams.
        mesh->setStreamCount(1 + static_cast<std::uint32_t>(description.colourBuffers.size()));
        mesh->setStream(0, description.positionBuffer);
        for (std::uint32_t i = 0; i < description.colourBuffers.size(); ++i) {
            mesh->setStream(i + 1, description.colourBuffers[i]);
        }
        mesh->setIndexBuffer(description.indexBuffer);
        mesh->setPartCount(1);
        mesh->setPart(0, description.startVertex, description.vertexCount, 0, description.primitiveCount);
        mesh->setPrimitiveType(Mesh::kTriangleList);
        mesh->buildVertexDeclaration();
    }

    if (description.baseUnit != nullptr) {
        m_groundUnit = makeUnit(device, mesh.get(), *description.baseUnit, description.world);
        if (m_groundUnit && materialLoaded(*m_groundUnit) && description.texture != nullptr) {
            setSectorTexture(m_groundUnit.get(), device, description.texture, m_primarySampler);
        }
    }
    // Water is made only where the lowest point of the patch lies below the water level. The box
    // must then enclose the water surface too, or the water could be culled while in view: ground
    // from 2 to 5 with water at 8 gives a box from 2 to 8.
    if (description.waterUnit != nullptr && description.waterUnit->material() != nullptr &&
        m_bounds[1] < description.waterDepth) {
        m_waterUnit = makeUnit(device, mesh.get(), *description.waterUnit, description.world);
        m_bounds[1] = std::min(m_bounds[1], description.waterDepth);
        m_bounds[5] = std::max(m_bounds[5], description.waterDepth);
    }
    if (description.grassUnit != nullptr && description.grassUnit->material() != nullptr) {
        m_grassUnit = makeUnit(device, mesh.get(), *description.grassUnit, description.world);
    }

    if (list != nullptr) {
        m_visible = Core::RefPtr<Visibility::AabbVisible>::adopt(static_cast<Visibility::AabbVisible*>(
            list->create(Visibility::AabbVisible::kTypeName, this).release()));
    }
    if (m_visible) {
        // No transform: the box is in world space already.
        m_visible->setUserData(this);
        m_visible->tag() = *Terrain::visibilityGroup();
        const float hx = (m_bounds[4] - m_bounds[0]) * 0.5f;
        const float hy = (m_bounds[5] - m_bounds[1]) * 0.5f;
        const float hz = (m_bounds[6] - m_bounds[2]) * 0.5f;
        // Half extents of 3, 4 and 0 have a half-diagonal of 5, which gives a margin of 1 on every
        // side. The margin goes only into the visible's box; bounds() keeps answering the tight
        // one.
        const float margin = kVisibleMargin * std::sqrt(hx * hx + hy * hy + hz * hz);
        Visibility::Aabb box;
        for (int i = 0; i < 4; ++i) {
            box.min[i] = m_bounds[static_cast<std::size_t>(i)] - margin;
            box.max[i] = m_bounds[static_cast<std::size_t>(i) + 4] + margin;
        }
        m_visible->setAabb(box);
        list->add(m_visible.get());
    }

    // These are plain pointers into the counted members above. Missing units leave no gap, so the
    // masks given to submit shift with them: without grass, water is unit 1 and takes masks[1].
    for (Unit* unit : {m_groundUnit.get(), m_grassUnit.get(), m_waterUnit.get()}) {
        if (unit != nullptr) {
            m_units.push_back(unit);
        }
    }
}

Patch::~Patch()
{
    // The entry may outlive the patch in a cull's results: it leaves the list now.
    if (m_visible && m_visible->owner() != nullptr) {
        m_visible->owner()->remove(m_visible.get());
    }
}

std::uint32_t Patch::submit(std::span<Batch* const> batches, std::span<const std::uint32_t> masks)
{
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        const std::uint32_t mask = i < masks.size() ? masks[i] : 0;
        for (std::size_t k = 0; k < batches.size(); ++k) {
            // A mask of 5 picks batches 0 and 2. The test of k comes first because shifting a
            // 32-bit mask by 32 or more is undefined; batches from 32 on are reached only by mask
            // 0.
            const bool wanted = mask == 0 || (k < 32 && (mask >> k) & 1u);
            if (wanted && batches[k] != nullptr) {
                batches[k]->add(m_units[i]);
            }
        }
    }
    return 1;
}

void Patch::applyTexture(Device* device, Texture* texture)
{
    if (texture == nullptr) {
        return;
    }
    // Water never takes the sector texture. A unit skipped because its material is not loaded is
    // not remembered here, so the caller has to apply the texture again after the load.
    for (Unit* unit : {m_groundUnit.get(), m_grassUnit.get()}) {
        if (unit != nullptr && materialLoaded(*unit)) {
            setSectorTexture(unit, device, texture, m_primarySampler);
        }
    }
}

void Patch::collectUnits(std::vector<Unit*>& list) const
{
    // Three entries are appended whatever is present, so a reader can tell the units by position,
    // which units() does not allow.
    list.push_back(m_groundUnit.get());
    list.push_back(m_grassUnit.get());
    list.push_back(m_waterUnit.get());
}

void Patch::setSectorTexture(Unit* unit, Device* device, Texture* texture, const char* samplerName)
{
    if (unit == nullptr || samplerName == nullptr) {
        return;
    }
    Material* material = unit->material();
    TextureParameter::SamplerState* sampler = nullptr;
    if (material != nullptr) {
        if (Core::ResourceManagerBase* manager = material->manager()) {
            manager->touch(material->id());
        }
        // Each step of this lookup may come up empty: an unloaded material, no current entry, no
        // parameter of that name or one of another type. The sampler then stays null and the
        // texture parameter is added all the same.
        const MaterialData* data = material->isLoaded() ? MaterialDataManager::dataOf(*material) : nullptr;
        const StateSet* current = data != nullptr ? data->current() : nullptr;
        const BaseParameter* found = current != nullptr ? current->find(samplerName) : nullptr;
        if (const auto* textureParameter = dynamic_cast<const TextureParameter*>(found)) {
            sampler = textureParameter->getSampler();
        }
    }
    unit->stateSet()->add(Core::makeRef<TextureParameter>(samplerName, device, texture, sampler).get());
}

} // namespace Render
