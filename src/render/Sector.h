#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Patch.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Visibility {
class List;
} // namespace Visibility

namespace Render {

class Batch;
class Device;
class IndexBuffer;
class Terrain;
class Texture;
class Unit;
class VertexBuffer;

// A square of sector size × sector size map pixels of a terrain: the vertex buffers of its
// (sector size + 1)² grid vertices, the index buffer of one patch and the patches it is cut
// into. The buffers hold normalised grid coordinates and the map pixels; the vertex shader
// scales the heights.
class Sector : public Core::ReferencedObject {
public:
    // The largest patch side in quads.
    static constexpr std::int32_t kMaxPatchSize = 64;
    // Both vertex layouts: 16-bit channel codes, declaration type in the low byte, usage in the high.
    static constexpr std::uint16_t kFloat16x2Position = 15;
    static constexpr std::uint16_t kColourNormal = 4 | (3 << 8);
    static constexpr std::uint16_t kColourColour = 4 | (10 << 8);
    // Bytes of a vertex of the position buffer and of a colour buffer.
    static constexpr std::uint32_t kPositionStride = 8;
    static constexpr std::uint32_t kColourStride = 4;

    // The texture (counted) may be none.
    Sector(const kit::Matrix4& world, std::int32_t sectorSize, std::int32_t column, std::int32_t row,
           const char* primarySampler, Texture* texture);
    ~Sector() override;

    // Every patch's submit; the sum of their answers.
    virtual std::uint32_t submitAll(std::span<Batch* const> batches, std::span<const std::uint32_t> masks);
    virtual std::uint32_t patchCount() const { return static_cast<std::uint32_t>(m_patches.size()); }
    // None past the patches.
    virtual Patch* patch(std::uint32_t index) const;
    virtual bool hasNoOwnTexture() const { return m_noOwnTexture; }
    virtual void setTexture(Texture* texture);
    virtual Texture* texture() const { return m_texture.get(); }
    // Stores the texture, then every patch applies it.
    virtual void applyTexture(Device* device, Texture* texture);
    virtual const Patch::Bounds& bounds() const { return m_bounds; }
    // Fills the buffers from the terrain's maps; the first build also makes the index buffer and
    // the patches.
    virtual void build(Device* device, Terrain* terrain, Unit* baseUnit, Unit* waterUnit, Unit* grassUnit,
                       Visibility::List* list);

    // 2 to the whole part of log2(65535 ÷ sector size), at most 64 and at most the sector size.
    static std::int32_t patchSizeFor(std::int32_t sectorSize);

    std::int32_t sectorSize() const { return m_sectorSize; }
    std::int32_t column() const { return m_column; }
    std::int32_t row() const { return m_row; }
    std::int32_t patchSize() const { return m_patchSize; }
    const kit::Matrix4& world() const { return m_world; }
    VertexBuffer* positionBuffer() const { return m_positionBuffer.get(); }
    const std::vector<Core::RefPtr<VertexBuffer>>& colourBuffers() const { return m_colourBuffers; }
    IndexBuffer* indexBuffer() const { return m_indexBuffer.get(); }

private:
    std::uint32_t gridVertexCount() const;
    void buildIndexBuffer(Device* device);
    void fillPositions(Device* device, const Terrain& terrain);
    // Makes the layer's colour buffer the first time the layer has pixels, refills it later.
    void fillColours(Device* device, const Terrain& terrain, std::uint32_t layer);
    void makePatches(Device* device, const Terrain& terrain, Unit* baseUnit, Unit* waterUnit, Unit* grassUnit,
                     Visibility::List* list);

    std::int32_t m_sectorSize;
    std::int32_t m_column;
    std::int32_t m_row;
    Core::RefPtr<Texture> m_texture;
    const char* m_primarySampler;
    Core::RefPtr<VertexBuffer> m_positionBuffer;
    std::vector<Core::RefPtr<VertexBuffer>> m_colourBuffers;
    // The map layer of each colour buffer.
    std::vector<std::uint32_t> m_colourLayers;
    Core::RefPtr<IndexBuffer> m_indexBuffer;
    kit::Matrix4 m_world;
    std::vector<Core::RefPtr<Patch>> m_patches;
    std::int32_t m_patchSize = 0;
    bool m_noOwnTexture;
    Patch::Bounds m_bounds;
};

} // namespace Render
