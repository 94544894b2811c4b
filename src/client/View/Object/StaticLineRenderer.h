#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Vector4.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Render {
class Batch;
class Device;
class IndexBuffer;
class Mesh;
class Unit;
class VectorParameter;
class VertexBuffer;
} // namespace Render

namespace Client {

class ClientData;

// The lines a registry draws on the ground, in four rows (groups) of polylines turned into
// ribbon meshes. Points are world x, y, z and the ribbon's half-width in w. Callers use row 0 for
// ribbons with borders (roads, land routes), row 1 for filled areas, row 2 for target lines and
// row 3 for route lines. Main thread only.
class StaticLineRenderer : public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::uint32_t kRowCount = 4;
    // The row drawn as filled areas (triangle fans) instead of ribbons.
    static constexpr std::uint32_t kAreaRow = 1;
    // The material of a row made without a unit of its own.
    static constexpr std::uint32_t kLineMaterialId = 0x9372cac8u;
    static constexpr const char* kColourName = "g_selectionColor";
    // Position, normal, texture coordinate (floats) and a packed colour.
    static constexpr std::uint32_t kVertexBytes = 36;
    // Points closer to the point before them than this (squared) are dropped.
    static constexpr float kMinimumSquaredStep = 0.00001f;
    static constexpr float kDefaultWidthScale = 1.0f;
    static constexpr float kDefaultBorderFraction = 0.5f;

    // One row per given unit (up to four); rows without one take a default unit with the line
    // material. Without a device nothing is ever built.
    StaticLineRenderer(Render::Device* device, ClientData* client, std::span<Render::Unit* const> rowUnits);
    ~StaticLineRenderer() override;

    // Rebuilds every changed row that has points; true when one was rebuilt.
    virtual bool rebuild();
    // Adds the unit of every row with points to the batch.
    virtual void submit(Render::Batch* batch);
    // Empties the row and marks it changed.
    virtual void clearRow(std::uint32_t row);
    virtual void clearAll();
    // Appends the polyline to the row without its repeated points; fewer than two distinct
    // points add nothing.
    virtual void addPolyline(std::uint32_t row, const std::vector<anim::Vector4>& points);
    // The row's "g_selectionColor".
    virtual void setColor(std::uint32_t row, const anim::Vector4& colour);
    // The half-widths are scaled by widthScale; borderFraction (held to 0.1 … 1.0 when drawn) is
    // the share of each half-width taken by the border.
    virtual void setWidth(std::uint32_t row, float widthScale, float borderFraction);

    // What a row holds, for the code that checks it.
    const std::vector<anim::Vector4>& points(std::uint32_t row) const { return m_rows.at(row).points; }
    // 0 first, then the point count after each polyline.
    const std::vector<std::uint32_t>& stripEnds(std::uint32_t row) const { return m_rows.at(row).stripEnds; }
    bool isDirty(std::uint32_t row) const { return m_rows.at(row).dirty; }
    float widthScale(std::uint32_t row) const { return m_rows.at(row).widthScale; }
    float borderFraction(std::uint32_t row) const { return m_rows.at(row).borderFraction; }
    Render::Unit* unit(std::uint32_t row) const { return m_rows.at(row).unit.get(); }
    Render::Unit* materialUnit(std::uint32_t row) const { return m_rows.at(row).materialUnit.get(); }
    Render::VertexBuffer* vertexBuffer(std::uint32_t row) const { return m_rows.at(row).vertices.get(); }
    Render::IndexBuffer* indexBuffer(std::uint32_t row) const { return m_rows.at(row).indices.get(); }
    std::uint32_t vertexCapacity(std::uint32_t row) const { return m_rows.at(row).vertexCapacity; }
    std::uint32_t indexCapacity(std::uint32_t row) const { return m_rows.at(row).indexCapacity; }
    anim::Vector4 colour(std::uint32_t row) const;

    // The vertices and indices a ribbon row of the points in the strips asks room for.
    static std::uint32_t ribbonVerticesNeeded(std::uint32_t points, std::uint32_t strips)
    {
        return 8 * points - 4 * strips + 8;
    }
    static std::uint32_t ribbonIndicesNeeded(std::uint32_t points, std::uint32_t strips)
    {
        return 36 * points - 12 * strips + 18;
    }

private:
    struct Row {
        std::vector<anim::Vector4> points;
        std::vector<std::uint32_t> stripEnds{0};
        Core::RefPtr<Render::VertexBuffer> vertices;
        Core::RefPtr<Render::IndexBuffer> indices;
        std::uint32_t vertexCapacity = 0;
        std::uint32_t indexCapacity = 0;
        Core::RefPtr<Render::Mesh> mesh;
        Core::RefPtr<Render::Unit> unit;
        Core::RefPtr<Render::VectorParameter> colour;
        Core::RefPtr<Render::Unit> materialUnit;
        float widthScale = kDefaultWidthScale;
        float borderFraction = kDefaultBorderFraction;
        bool dirty = true;
    };

    bool rebuildRibbons(std::uint32_t index);
    bool rebuildAreas(std::uint32_t index);
    // A new unit of the row's material and colour drawing the vertices and indices written.
    void finish(Row& row, std::uint32_t vertexCount, std::uint32_t indexCount);

    Core::RefPtr<Render::Device> m_device;
    std::array<Row, kRowCount> m_rows;
};

} // namespace Client
