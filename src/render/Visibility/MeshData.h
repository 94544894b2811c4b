#pragma once
#include "core/ReferencedObject.h"
#include "render/Visibility/Geometry.h"

#include <cstdint>
#include <vector>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace Visibility {

// The triangles of a mesh entry: vertex positions (the first three floats of every vertex, one
// vertex every stride bytes), three 16-bit vertex indices per triangle and the object-space box
// of all vertices. Archived as a shared object (type "Visibility::MeshData"), body:
//   u8 0, u32 N, N floats, u32 stride, u8 0, u32 M, M u16 indices, u8 0, u8 0, min (4 floats),
//   u8 0, max (4 floats).
// Pick files are the game's own data: a count the bytes left cannot hold, a stride too small
// for a position or an index past the vertices ends the load in a fatal report.
class MeshData : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Visibility::MeshData";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = MeshData;


    // With the process's type library, once; the device registers it.
    static void registerType();

    const std::vector<float>& positions() const { return m_positions; }
    std::uint32_t stride() const { return m_stride; }
    const std::vector<std::uint16_t>& indices() const { return m_indices; }
    const Aabb& bounds() const { return m_bounds; }
    // Float count ÷ (stride ÷ 4); 0 when a vertex is too short to hold a position.
    std::uint32_t vertexCount() const;

    void setPositions(std::vector<float> positions, std::uint32_t stride);
    void setIndices(std::vector<std::uint16_t> indices) { m_indices = std::move(indices); }
    void setBounds(const Aabb& bounds) { m_bounds = bounds; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (V::kLoads) {
            self.load(v.archive());
        } else {
            v.field(self.m_positions, self.m_stride, self.m_indices);
            v.version(0);
            v.version(0);
            v.field(self.m_bounds.min.x, self.m_bounds.min.y, self.m_bounds.min.z, self.m_bounds.min.w);
            v.version(0);
            v.field(self.m_bounds.max.x, self.m_bounds.max.y, self.m_bounds.max.z, self.m_bounds.max.w);
        }
    }

private:
    // The body in the writer's order; every count is checked against the bytes left before
    // anything is allocated or read, every index against the vertex count.
    void load(Serialization::BinaryInArchive& in);

    std::vector<float> m_positions;
    std::uint32_t m_stride = 12;
    std::vector<std::uint16_t> m_indices;
    Aabb m_bounds = Aabb::empty();
};

} // namespace Visibility
