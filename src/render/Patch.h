#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Visibility {
class AabbVisible;
class List;
} // namespace Visibility

namespace Render {

class Batch;
class Device;
class IndexBuffer;
class Texture;
class Unit;
class VertexBuffer;

// One square piece of a terrain sector, the piece the terrain culls: a mesh over its sector's
// buffers drawn by up to three units (ground, grass, water) and a box registered with the
// terrain's visibility list.
class Patch : public Core::ReferencedObject {
public:
    // Minimum x, y, z, w, then maximum x, y, z, w.
    using Bounds = std::array<float, 8>;

    // What the sector hands a new patch.
    struct Description {
        VertexBuffer* positionBuffer = nullptr;
        std::vector<VertexBuffer*> colourBuffers;
        IndexBuffer* indexBuffer = nullptr;
        std::uint32_t startVertex = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t primitiveCount = 0;
        // In world space, fourth components 0.
        Bounds box{};
        kit::Matrix4 world{};
        // The sector's texture (none without one) and the interned name of its parameter.
        Texture* texture = nullptr;
        const char* primarySampler = nullptr;
        float waterDepth = 0.0f;
        // The terrain's units, each optional.
        Unit* baseUnit = nullptr;
        Unit* waterUnit = nullptr;
        Unit* grassUnit = nullptr;
    };

    // Makes the mesh and the units through the device and registers the box (enlarged) with the
    // list.
    Patch(Device* device, const Description& description, Visibility::List* list);
    ~Patch() override;

    // Unit i goes into the batches of its mask masks[i]: mask 0 (also a unit without an entry)
    // into every batch, else into batch k for every set bit k that names a batch. Answers 1.
    virtual std::uint32_t submit(std::span<Batch* const> batches, std::span<const std::uint32_t> masks);
    virtual const Bounds& bounds() const { return m_bounds; }
    // The ground and grass units read the texture under the primary sampler name, each when its
    // material is loaded; no texture changes nothing.
    virtual void applyTexture(Device* device, Texture* texture);
    // Appends the ground, grass and water units, a missing one as null.
    virtual void collectUnits(std::vector<Unit*>& list) const;

    // Ground, then grass, then water, as present.
    const std::vector<Unit*>& units() const { return m_units; }
    Visibility::AabbVisible* visible() const { return m_visible.get(); }

    // Puts a texture parameter of the name holding the texture into the unit's state set, with
    // the sampler state of the parameter of that name in the material's current entry (none
    // without one), and marks the material as just used.
    static void setSectorTexture(Unit* unit, Device* device, Texture* texture, const char* samplerName);

private:
    const char* m_primarySampler;
    Core::RefPtr<Unit> m_groundUnit;
    Core::RefPtr<Unit> m_waterUnit;
    Core::RefPtr<Unit> m_grassUnit;
    std::vector<Unit*> m_units;
    Bounds m_bounds{};
    Core::RefPtr<Visibility::AabbVisible> m_visible;
};

} // namespace Render
