#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Particles/Particle.h"

#include <array>
#include <cstdint>
#include <span>

namespace Render {

class Device;
class Material;
class MatrixParameter;
class Mesh;
class ParticleSystem;
class Unit;
class VertexBuffer;

// The render unit of a particle system: a dynamic vertex buffer of four vertices per particle
// (camera-facing quads), the shared particle index buffer and the system's "g_World".
class ParticleUnit : public Core::ReferencedObject {
public:
    static constexpr std::uint32_t kVertexBytes = 32;
    static constexpr std::uint32_t kQuadBytes = 4 * kVertexBytes;
    static constexpr std::uint32_t kLockDiscard = 2;

    ParticleUnit();
    ~ParticleUnit() override;

    // Once per unit: the render unit, its "g_World", and the mesh over a vertex buffer for
    // `capacity` particles.
    void setupUnit(Device* device, std::uint32_t capacity);
    // Puts the material on the render unit and its parameters into the unit's set.
    void setMaterial(Material* material);
    // Writes the system's first particles (at most the capacity) into the vertex buffer.
    void fillUnit(const ParticleSystem& system);

    Unit* renderUnit() const { return m_unit.get(); }
    Mesh* mesh() const;
    VertexBuffer* vertexBuffer() const;
    void setWorld(const kit::Matrix4& world);
    void setAtlas(const std::array<float, 4>& atlas) { m_atlas = atlas; }
    const std::array<float, 4>& atlas() const { return m_atlas; }
    std::uint32_t batchMask() const { return m_batchMask; }
    void setBatchMask(std::uint32_t mask) { m_batchMask = mask; }
    std::uint32_t capacity() const { return m_capacity; }
    bool isFilled() const { return m_filled != 0; }
    void setFilled(bool filled) { m_filled = filled ? 1 : 0; }

    // Four vertices of the particle at `out` (128 bytes); the position moved by the matrix
    // (w 1) when one is given.
    static void writeQuad(char* out, const Particle& particle, const std::array<float, 4>& atlas,
                          const kit::Matrix4* placement = nullptr);

protected:
    // Sets the mesh's draw range to n quads.
    void drawQuads(std::uint32_t n);

    Core::RefPtr<Unit> m_unit;
    Core::RefPtr<MatrixParameter> m_world;
    std::array<float, 4> m_atlas{};
    std::uint32_t m_batchMask = 0; // bit i: drawn in the view's batch i; 0: every batch
    std::uint32_t m_capacity = 0;
    std::uint8_t m_filled = 0;
};

// The unit of a shared pool's system: drawn at every place that shows it.
class SharedParticleUnit : public ParticleUnit {};

} // namespace Render
