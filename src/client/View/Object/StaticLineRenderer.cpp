/*
 * Builds the meshes for rows of ground lines and filled areas and hands them to a batch.
 * addPolyline() gathers points in a row and marks it dirty; rebuild() turns dirty rows into
 * vertices and indices, copies them to the row's buffers and lets finish() wrap them in a mesh and
 * a unit; submit() adds those units to the batch. New points therefore show after the next
 * rebuild(), while setColor() reaches a built unit directly. stripEnds begins with 0, so strip k
 * covers the points from stripEnds[k] up to, but not including, stripEnds[k + 1].
 */
#include "client/View/Object/StaticLineRenderer.h"

#include "platform/render/D3d9.h"
#include "render/Batch.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Client {

namespace {

using namespace Render::VertexData;

const std::vector<std::uint16_t>& lineChannels()
{
    // Order and types here are the vertex layout: writeVertices() has to write the same fields in
    // the same order, 3 + 3 + 2 floats and a 4-byte colour, 36 bytes a vertex.
    static const std::vector<std::uint16_t> channels = {
        channel(D3DDECLTYPE_FLOAT3, kUsagePosition), channel(D3DDECLTYPE_FLOAT3, kUsageNormal),
        channel(D3DDECLTYPE_FLOAT2, kUsageTexCoord), channel(D3DDECLTYPE_D3DCOLOR, kUsageColour)};
    return channels;
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Ribbon buffers are created with this flag because they are refilled in place; area buffers pass
// 0 and are made anew at each rebuild.
constexpr std::uint32_t kDynamicBuffer = 1;
// The border is never thinner than this share of the half-width, nor wider than all of it.
constexpr float kLeastBorder = 0.1f;
constexpr float kMostBorder = 1.0f;
// Ribbon buffers are made this much larger than asked, so a line that changes length every
// frame does not make new ones each time.
constexpr float kGrowth = 1.5f;
// 16-bit indices reach this many vertices.
constexpr std::uint32_t kMostVertices = 0x10000;

struct Vertex {
    float x, y, z;
    float u, v;
};

struct Side {
    float x = 0.0f;
    float z = 0.0f;
};

// Geometry of one row on its way to the buffers.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;

    std::uint16_t add(float x, float y, float z, float u, float v)
    {
        vertices.push_back({x, y, z, u, v});
        // The cast holds for up to 65536 vertices; ribbons() checks this before each strip and
        // rebuildAreas() cuts its points beforehand.
        return static_cast<std::uint16_t>(vertices.size() - 1);
    }
    // Wound clockwise seen from above (the device's front faces); degenerate ones as given.
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        const Vertex& p = vertices[a];
        const Vertex& q = vertices[b];
        const Vertex& r = vertices[c];
        // The cross product on the ground plane tells the winding. For the (x, z) points (0, 0),
        // (1, 0) and (0, 1) it is 1, so b and c change places; at 0 nothing is swapped.
        const float turn = (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
        if (turn > 0.0f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(std::uint16_t a0, std::uint16_t a1, std::uint16_t b1, std::uint16_t b0)
    {
        triangle(a0, b0, b1);
        triangle(a0, b1, a1);
    }
};

void writeVertices(char* out, const std::vector<Vertex>& vertices)
{
    for (const Vertex& vertex : vertices) {
        out = put(out, vertex.x);
        out = put(out, vertex.y);
        out = put(out, vertex.z);
        out = put(out, 0.0f);
        out = put(out, 1.0f);
        out = put(out, 0.0f);
        out = put(out, vertex.u);
        out = put(out, vertex.v);
        out = put(out, kWhite);
    }
}

// The four vertices across the line at the point: +h, +inner, −inner, −h along the side; the
// outer ones at texture u 0, the inner ones at 1. Returns the first.
std::uint16_t crossSection(Geometry& geometry, const anim::Vector4& at, const Side& side, float h, float inner)
{
    // The four go in one after the other, so band() and cap() can reach them as first to first +
    // 3. With h 4 and inner 3 they lie at +4, +3, -3 and -4 along the side.
    const std::uint16_t first = geometry.add(at.x + h * side.x, at.y, at.z + h * side.z, 0.0f, 0.0f);
    geometry.add(at.x + inner * side.x, at.y, at.z + inner * side.z, 1.0f, 0.0f);
    geometry.add(at.x - inner * side.x, at.y, at.z - inner * side.z, 1.0f, 0.0f);
    geometry.add(at.x - h * side.x, at.y, at.z - h * side.z, 0.0f, 0.0f);
    return first;
}

// Three quads (border, middle, border) between two cross-sections.
void band(Geometry& geometry, std::uint16_t a, std::uint16_t b)
{
    for (std::uint16_t i = 0; i < 3; ++i) {
        geometry.quad(static_cast<std::uint16_t>(a + i), static_cast<std::uint16_t>(a + i + 1),
                      static_cast<std::uint16_t>(b + i + 1), static_cast<std::uint16_t>(b + i));
    }
}

// The cap beyond a strip's end: two vertices h further along `outward`, ±h / 2 along the side,
// joined to the cross-section by four triangles.
void cap(Geometry& geometry, std::uint16_t section, const anim::Vector4& at, const Side& side, float h, Side outward)
{
    const float x = at.x + h * outward.x;
    const float z = at.z + h * outward.z;
    // u is 0 out here and 1 on the inner vertices of the cross-section, so the texture runs out
    // towards the end as it does towards the sides.
    const std::uint16_t left = geometry.add(x + 0.5f * h * side.x, at.y, z + 0.5f * h * side.z, 0.0f, 0.0f);
    const std::uint16_t right = geometry.add(x - 0.5f * h * side.x, at.y, z - 0.5f * h * side.z, 0.0f, 0.0f);
    const auto s = [section](int i) { return static_cast<std::uint16_t>(section + i); };
    geometry.triangle(s(0), left, s(1));
    geometry.triangle(s(1), left, right);
    geometry.triangle(s(1), right, s(2));
    geometry.triangle(s(2), right, s(3));
}

// The direction along the line the side belongs to (the side turned back a quarter).
Side alongOf(const Side& side) { return {side.z, -side.x}; }

// The ribbons of the strips, as long as 16-bit indices reach their vertices.
void ribbons(Geometry& geometry, const std::vector<anim::Vector4>& points, const std::vector<std::uint32_t>& ends,
             float widthScale, float borderFraction)
{
    const float fraction = std::clamp(borderFraction, kLeastBorder, kMostBorder);
    // Kept across segments and strips: a segment that climbs without moving on the ground has no
    // direction of its own and takes the last one.
    Side side;
    for (std::size_t strip = 0; strip + 1 < ends.size(); ++strip) {
        const std::uint32_t first = ends[strip];
        const std::uint32_t last = ends[strip + 1] - 1;
        const std::size_t segments = last - first;
        // Each segment takes two cross-sections of four vertices and each cap two more: 8 x
        // segments + 4, so a strip of 3 points needs 20. The first strip that does not fit ends
        // the work, and the strips after it are left out too. A strip on its own may have up to
        // 8191 segments.
        if (geometry.vertices.size() + 8 * segments + 4 > kMostVertices) {
            return;
        }
        std::uint16_t previousEnd = 0;
        float previousH = 0.0f;
        for (std::uint32_t i = first; i < last; ++i) {
            const anim::Vector4& a = points[i];
            const anim::Vector4& b = points[i + 1];
            const float dx = b.x - a.x;
            const float dz = b.z - a.z;
            const float length = std::sqrt(dx * dx + dz * dz);
            if (length > 0.0f) {
                // A quarter turn of the direction: a segment along +x has the side (0, 1), from
                // which alongOf() gives (1, 0) back.
                side = {-dz / length, dx / length};
            }
            // The start point's half-width serves the whole segment, so the w of a strip's last
            // point is not used.
            const float h = a.w * widthScale;
            const float inner = (1.0f - fraction) * h;
            const std::uint16_t start = crossSection(geometry, a, side, h, inner);
            const std::uint16_t end = crossSection(geometry, b, side, h, inner);
            band(geometry, start, end);
            if (i == first) {
                const Side along = alongOf(side);
                cap(geometry, start, a, side, h, {-along.x, -along.z});
            } else {
                // Both cross-sections stand at the same point but may be turned differently; this
                // band fills the wedge that a bend opens between them.
                band(geometry, previousEnd, start);
            }
            previousEnd = end;
            previousH = h;
        }
        cap(geometry, previousEnd, points[last], side, previousH, alongOf(side));
    }
}

// A triangle fan (first point, point k − 1, point k) for every strip of more than two points.
void areas(Geometry& geometry, const std::vector<anim::Vector4>& points, const std::vector<std::uint32_t>& ends)
{
    // One vertex per point in the same order, so the positions in `ends` serve directly as
    // indices.
    for (const anim::Vector4& point : points) {
        geometry.add(point.x, point.y, point.z, 0.0f, 1.0f);
    }
    for (std::size_t strip = 0; strip + 1 < ends.size(); ++strip) {
        const std::uint32_t first = ends[strip];
        const std::uint32_t count = ends[strip + 1] - first;
        // Five corners give three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4). A fan fills the
        // outline properly when every corner can be seen from the first, as in a convex shape. The
        // indices bypass triangle(), so the winding stays that of the corners.
        for (std::uint32_t k = 2; k < count; ++k) {
            geometry.indices.insert(geometry.indices.end(), {static_cast<std::uint16_t>(first),
                                                             static_cast<std::uint16_t>(first + k - 1),
                                                             static_cast<std::uint16_t>(first + k)});
        }
    }
}

} // namespace

StaticLineRenderer::StaticLineRenderer(Render::Device* device, ClientData*, std::span<Render::Unit* const> rowUnits)
    : m_device(device)
{
    Core::RefPtr<Render::Unit> defaultUnit;
    for (std::uint32_t index = 0; index < kRowCount; ++index) {
        Row& row = m_rows[index];
        row.colour = Core::makeRef<Render::VectorParameter>(kColourName, Render::Vector4{1.0f, 1.0f, 1.0f, 1.0f});
        if (index < rowUnits.size() && rowUnits[index] != nullptr) {
            row.materialUnit = rowUnits[index];
            continue;
        }
        // Made when the first row without a unit of its own needs it, then shared by the other
        // such rows. Without a device these rows have no material unit.
        if (!defaultUnit && device != nullptr) {
            defaultUnit = device->create<Render::Unit>();
            const Core::RefPtr<Render::Material> material = device->create<Render::Material>(kLineMaterialId);
            if (material) {
                material->requestLoad();
            }
            if (defaultUnit) {
                defaultUnit->setMaterial(material.get());
            }
        }
        row.materialUnit = defaultUnit;
    }
}

StaticLineRenderer::~StaticLineRenderer() = default;

anim::Vector4 StaticLineRenderer::colour(std::uint32_t row) const
{
    const Render::Vector4 value = m_rows.at(row).colour->getValue();
    return {value.x, value.y, value.z, value.w};
}

bool StaticLineRenderer::rebuild()
{
    bool rebuilt = false;
    for (std::uint32_t index = 0; index < kRowCount; ++index) {
        const Row& row = m_rows[index];
        // An emptied row stays dirty and keeps its old unit; submit() passes it over because it
        // has no points.
        if (!row.dirty || row.points.empty()) {
            continue;
        }
        const bool made = index == kAreaRow ? rebuildAreas(index) : rebuildRibbons(index);
        rebuilt = rebuilt || made;
    }
    return rebuilt;
}

bool StaticLineRenderer::rebuildRibbons(std::uint32_t index)
{
    Row& row = m_rows[index];
    if (!m_device) {
        return false;
    }
    const auto points = static_cast<std::uint32_t>(row.points.size());
    const auto strips = static_cast<std::uint32_t>(row.stripEnds.size() - 1);
    const std::uint32_t verticesNeeded = ribbonVerticesNeeded(points, strips);
    const std::uint32_t indicesNeeded = ribbonIndicesNeeded(points, strips);
    char name[48];
    std::snprintf(name, sizeof name, "StaticLineRender%d_%08x", static_cast<int>(index), 0u);
    // A buffer is kept while it is large enough: a need of 20 vertices makes room for 30, and a
    // new buffer comes when more than 30 are needed. A failed creation sets the capacity to 0 and
    // leaves the row dirty, so the next rebuild() tries again.
    if (!row.vertices || row.vertexCapacity < verticesNeeded) {
        const auto capacity = static_cast<std::uint32_t>(static_cast<float>(verticesNeeded) * kGrowth);
        row.vertices = m_device->createVertexBuffer(name, lineChannels(), capacity, kDynamicBuffer);
        row.vertexCapacity = row.vertices ? capacity : 0;
    }
    if (!row.indices || row.indexCapacity < indicesNeeded) {
        const auto capacity = static_cast<std::uint32_t>(static_cast<float>(indicesNeeded) * kGrowth);
        row.indices = m_device->createIndexBuffer(name, capacity, false, kDynamicBuffer);
        row.indexCapacity = row.indices ? capacity : 0;
    }
    if (!row.vertices || !row.indices) {
        return false;
    }
    Geometry geometry;
    geometry.vertices.reserve(std::min(verticesNeeded, kMostVertices));
    geometry.indices.reserve(indicesNeeded);
    ribbons(geometry, row.points, row.stripEnds, row.widthScale, row.borderFraction);
    const auto vertexCount = static_cast<std::uint32_t>(geometry.vertices.size());
    const auto indexCount = static_cast<std::uint32_t>(geometry.indices.size());
    if (vertexCount > 0) {
        // Discarding gives fresh memory in place of contents the device may still be drawing from,
        // so the whole used range has to be written again.
        if (auto* bytes = static_cast<char*>(row.vertices->lock(0, vertexCount * kVertexBytes,
                                                                Render::VertexBuffer::kLockDiscard))) {
            writeVertices(bytes, geometry.vertices);
            row.vertices->unlock();
        }
        if (void* bytes = row.indices->lock(0, indexCount * 2, Render::VertexBuffer::kLockDiscard)) {
            std::memcpy(bytes, geometry.indices.data(), indexCount * 2);
            row.indices->unlock();
        }
    }
    finish(row, vertexCount, indexCount);
    return true;
}

bool StaticLineRenderer::rebuildAreas(std::uint32_t index)
{
    Row& row = m_rows[index];
    if (!m_device) {
        return false;
    }
    Geometry geometry;
    // Areas past what 16-bit indices reach are left out.
    std::vector<anim::Vector4> points = row.points;
    std::vector<std::uint32_t> ends = row.stripEnds;
    // Cuts whole areas from the end: with ends {0, 40000, 70000} the last one goes and 40000
    // points are left. The copies are cut, while the row keeps its own lists.
    while (points.size() > kMostVertices && ends.size() > 1) {
        ends.pop_back();
        points.resize(ends.back());
    }
    areas(geometry, points, ends);
    const auto vertexCount = static_cast<std::uint32_t>(geometry.vertices.size());
    const auto indexCount = static_cast<std::uint32_t>(geometry.indices.size());
    if (indexCount == 0) {
        // Only areas of fewer than three corners: nothing to fill.
        row.unit.reset();
        row.dirty = false;
        return true;
    }
    // Exactly as large as needed, since these buffers are filled once and replaced at the next
    // rebuild.
    row.vertices = m_device->createVertexBuffer("", lineChannels(), vertexCount, 0);
    row.indices = m_device->createIndexBuffer("", indexCount, false, 0);
    row.vertexCapacity = row.vertices ? vertexCount : 0;
    row.indexCapacity = row.indices ? indexCount : 0;
    if (!row.vertices || !row.indices) {
        return false;
    }
    if (auto* bytes = static_cast<char*>(row.vertices->lock(0, vertexCount * kVertexBytes, 0))) {
        writeVertices(bytes, geometry.vertices);
        row.vertices->unlock();
    }
    if (void* bytes = row.indices->lock(0, indexCount * 2, 0)) {
        std::memcpy(bytes, geometry.indices.data(), indexCount * 2);
        row.indices->unlock();
    }
    finish(row, vertexCount, indexCount);
    return true;
}

void StaticLineRenderer::finish(Row& row, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    // Cleared before the objects are made, so when the mesh or the unit cannot be created the row
    // is not tried again until it is cleared or added to.
    row.dirty = false;
    row.mesh = m_device->create<Render::Mesh>();
    row.unit = m_device->create<Render::Unit>();
    if (!row.mesh || !row.unit) {
        row.unit.reset();
        return;
    }
    row.mesh->setPrimitiveType(Render::Mesh::kTriangleList);
    row.mesh->setStreamCount(1);
    row.mesh->setStream(0, row.vertices.get());
    row.mesh->setIndexBuffer(row.indices.get());
    row.mesh->setPartCount(1);
    row.mesh->setPart(0, 0, vertexCount, 0, indexCount / 3);
    if (row.materialUnit) {
        row.unit->copyFrom(*row.materialUnit);
    }
    // Set after the copy, so that this mesh and the row's colour are what the unit ends up with,
    // whatever the material unit carried.
    row.unit->setMesh(row.mesh.get());
    if (Render::StateSet* set = row.unit->stateSet()) {
        set->add(row.colour.get());
    }
}

void StaticLineRenderer::submit(Render::Batch* batch)
{
    if (batch == nullptr) {
        return;
    }
    for (const Row& row : m_rows) {
        // A row whose material never came has nothing the batch could draw.
        if (!row.points.empty() && row.unit && row.unit->material() != nullptr) {
            batch->add(row.unit.get());
        }
    }
}

void StaticLineRenderer::clearRow(std::uint32_t row)
{
    if (row >= kRowCount) {
        return;
    }
    Row& each = m_rows[row];
    each.points.clear();
    // The leading 0 is the start of the first strip; the strip count and the loops over pairs of
    // ends rely on it. The buffers and their capacities stay for reuse.
    each.stripEnds.assign(1, 0);
    each.dirty = true;
}

void StaticLineRenderer::clearAll()
{
    for (std::uint32_t row = 0; row < kRowCount; ++row) {
        clearRow(row);
    }
}

void StaticLineRenderer::addPolyline(std::uint32_t row, const std::vector<anim::Vector4>& points)
{
    if (row >= kRowCount || points.empty()) {
        return;
    }
    std::vector<anim::Vector4> kept;
    kept.reserve(points.size());
    kept.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Measured from the point before in the input, even if that one was left out. Height
        // counts too, so a step straight up can be kept; ribbons() copes with its zero length on
        // the ground.
        const anim::Vector4& before = points[i - 1];
        const float dx = points[i].x - before.x;
        const float dy = points[i].y - before.y;
        const float dz = points[i].z - before.z;
        if (dx * dx + dy * dy + dz * dz > kMinimumSquaredStep) {
            kept.push_back(points[i]);
        }
    }
    // Gives every strip at least two points, which ribbons() needs: its loop over the segments
    // writes the cross-section that the end cap joins.
    if (kept.size() < 2) {
        return;
    }
    Row& each = m_rows[row];
    each.points.insert(each.points.end(), kept.begin(), kept.end());
    each.stripEnds.push_back(static_cast<std::uint32_t>(each.points.size()));
    each.dirty = true;
}

void StaticLineRenderer::setColor(std::uint32_t row, const anim::Vector4& colour)
{
    if (row >= kRowCount) {
        return;
    }
    Row& each = m_rows[row];
    each.colour->setValue({colour.x, colour.y, colour.z, colour.w});
    // The built unit holds the same parameter: telling its set makes the change seen.
    if (each.unit && each.unit->stateSet() != nullptr) {
        each.unit->stateSet()->add(each.colour.get());
    }
}

void StaticLineRenderer::setWidth(std::uint32_t row, float widthScale, float borderFraction)
{
    if (row >= kRowCount) {
        return;
    }
    // The row is not marked dirty, so a new width shows with the next rebuild that clearing or
    // adding brings about. The area row does not use either value.
    m_rows[row].widthScale = widthScale;
    m_rows[row].borderFraction = borderFraction;
}

} // namespace Client
