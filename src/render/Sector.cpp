/*
 * Builds one square sector of the terrain as a vertex grid and cuts it into patches that are drawn
 * separately. The first build chooses the patch size, makes the index buffer, fills the position
 * and colour buffers from the terrain's maps and then creates the patches, which refer to those
 * buffers. Later builds only refill the vertex data. The patches share one index buffer and differ
 * in their start vertex and bounding box; submitting the sector passes the batches to each patch
 * in turn.
 */
#include "render/Sector.h"

#include "render/Batch.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/Skinner_Dx9_S32.h"
#include "render/Terrain.h"
#include "render/Texture.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace Render {

namespace {

// The empty box: every minimum at the largest float, every maximum at its negative.
constexpr float kEmptyMinimum = 3.40282e38f;

// The buffers' names are labels only.
constexpr const char* kBufferName = "Sector_%08x";

// Treats the point as having w = 1 and ignores the matrix's last row, so no perspective divide
// takes place.
std::array<float, 3> transformPoint(const kit::Matrix4& m, float x, float y, float z)
{
    // The translation is the fourth column.
    return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11]};
}

// Whether the bytes fit the buffer: a loaded buffer knows its size; before its load the lock
// stages as many bytes as asked for.
template <class Buffer>
bool fits(Buffer* buffer, std::uint32_t bytes)
{
    return buffer != nullptr && (!buffer->isLoaded() || buffer->size() >= bytes);
}

void putHalf(unsigned char* at, float value)
{
    const std::uint16_t half = Skinner_Dx9_S32::toHalf(value);
    std::memcpy(at, &half, sizeof(half));
}

} // namespace

// The bounds start inverted so that the first patch box replaces them entirely. Whether the sector
// came without a texture is settled here; giving it one later does not change that flag.
Sector::Sector(const kit::Matrix4& world, std::int32_t sectorSize, std::int32_t column, std::int32_t row,
               const char* primarySampler, Texture* texture)
    : m_sectorSize(sectorSize)
    , m_column(column)
    , m_row(row)
    , m_texture(texture)
    , m_primarySampler(primarySampler)
    , m_world(world)
    , m_noOwnTexture(texture == nullptr)
    , m_bounds{kEmptyMinimum, kEmptyMinimum, kEmptyMinimum, kEmptyMinimum,
               -kEmptyMinimum, -kEmptyMinimum, -kEmptyMinimum, -kEmptyMinimum}
{
}

Sector::~Sector() = default;

std::int32_t Sector::patchSizeFor(std::int32_t sectorSize)
{
    if (sectorSize <= 0) {
        return 0;
    }
    // The quotient is rounded down to a power of two: a sector of 512 gives 65535 / 512 = 127,
    // then 64. The result is then limited by kMaxPatchSize and by the sector itself.
    const std::uint32_t ratio = 65535u / static_cast<std::uint32_t>(sectorSize);
    // A sector wider than 65535 pixels leaves no whole part: one quad a patch.
    const std::int32_t size = ratio == 0 ? 1 : static_cast<std::int32_t>(std::bit_floor(ratio));
    return std::min({size, kMaxPatchSize, sectorSize});
}

std::uint32_t Sector::submitAll(std::span<Batch* const> batches, std::span<const std::uint32_t> masks)
{
    std::uint32_t submitted = 0;
    for (const Core::RefPtr<Patch>& patch : m_patches) {
        submitted += patch->submit(batches, masks);
    }
    return submitted;
}

Patch* Sector::patch(std::uint32_t index) const
{
    return index < m_patches.size() ? m_patches[index].get() : nullptr;
}

// Patches that already exist keep their texture, since they receive it when they are made;
// applyTexture changes them as well.
void Sector::setTexture(Texture* texture) { m_texture = texture; }

void Sector::applyTexture(Device* device, Texture* texture)
{
    m_texture = texture;
    for (const Core::RefPtr<Patch>& patch : m_patches) {
        patch->applyTexture(device, texture);
    }
}

std::uint32_t Sector::gridVertexCount() const
{
    // A row of quads needs one more vertex than it has quads, so a sector of 64 has 65 * 65 = 4225
    // vertices.
    const auto side = static_cast<std::uint32_t>(m_sectorSize) + 1;
    return side * side;
}

void Sector::build(Device* device, Terrain* terrain, Unit* baseUnit, Unit* waterUnit, Unit* grassUnit,
                   Visibility::List* list)
{
    if (device == nullptr || terrain == nullptr || m_sectorSize <= 0) {
        return;
    }
    // The index buffer marks a finished first build, so this must be read before buildIndexBuffer
    // sets it.
    const bool first = !m_indexBuffer;
    if (first) {
        m_patchSize = patchSizeFor(m_sectorSize);
        buildIndexBuffer(device);
    }
    // The vertex buffers have to exist before makePatches, which puts their pointers into the
    // patch description.
    fillPositions(device, *terrain);
    fillColours(device, *terrain, Terrain::BlendMap);
    fillColours(device, *terrain, Terrain::OverlayMap);
    if (first) {
        makePatches(device, *terrain, baseUnit, waterUnit, grassUnit, list);
    }
}

void Sector::buildIndexBuffer(Device* device)
{
    char name[64];
    // The indices depend on these two sizes alone, so equal names stand for equal contents.
    std::snprintf(name, sizeof(name), "indexBuf_B%d_S%d_A%08x", m_patchSize, m_sectorSize, 0u);
    const auto quads = static_cast<std::uint32_t>(m_patchSize) * static_cast<std::uint32_t>(m_patchSize);
    m_indexBuffer = device->createIndexBuffer(name, quads * 6, false, 0);
    const auto bytes = static_cast<std::uint32_t>(quads * 6 * sizeof(std::uint16_t));
    if (!fits(m_indexBuffer.get(), bytes)) {
        return;
    }
    auto* indices = static_cast<std::uint16_t*>(m_indexBuffer->lock(0, bytes, 0));
    if (indices == nullptr) {
        return;
    }
    // The row step is that of the whole sector's grid, not of the patch, because the patches index
    // into the shared sector buffers. Indices start at 0 for the patch's first vertex; the start
    // vertex moves them to the right place.
    const std::uint32_t s = static_cast<std::uint32_t>(m_sectorSize) + 1;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(m_patchSize); ++i) {
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(m_patchSize); ++j) {
            const std::uint32_t top = i * s + j;
            const std::uint32_t bottom = (i + 1) * s + j;
            // Two triangles with the same winding. In a sector of 64 the row step is 65, so the
            // first quad gives 0, 1, 65 and 1, 66, 65.
            for (const std::uint32_t index : {top, top + 1, bottom, top + 1, bottom + 1, bottom}) {
                indices[at++] = static_cast<std::uint16_t>(index);
            }
        }
    }
    m_indexBuffer->unlock();
}

void Sector::fillPositions(Device* device, const Terrain& terrain)
{
    const std::uint32_t count = gridVertexCount();
    // Created once and refilled by later builds, so the pointer the patches were given stays the
    // same.
    if (!m_positionBuffer) {
        char name[32];
        std::snprintf(name, sizeof(name), kBufferName, 0u);
        m_positionBuffer = device->createVertexBuffer(name, {kFloat16x2Position, kColourNormal}, count, 0);
        if (!m_positionBuffer) {
            return;
        }
    }
    if (!fits(m_positionBuffer.get(), count * kPositionStride)) {
        return;
    }
    auto* bytes = static_cast<unsigned char*>(m_positionBuffer->lock(0, count * kPositionStride, 0));
    if (bytes == nullptr) {
        return;
    }
    const std::int32_t side = m_sectorSize + 1;
    const auto size = static_cast<float>(m_sectorSize);
    for (std::int32_t i = 0; i < side; ++i) {
        for (std::int32_t j = 0; j < side; ++j) {
            unsigned char* vertex = bytes + (static_cast<std::size_t>(i) * static_cast<std::size_t>(side) +
                                             static_cast<std::size_t>(j)) *
                                                kPositionStride;
            // Positions run from 0 to 1 across the sector, so j = 32 in a sector of 64 stores 0.5.
            // The two halves take bytes 0 to 3 of the vertex and the height map's pixel follows at
            // byte 4.
            putHalf(vertex, static_cast<float>(j) / size);
            putHalf(vertex + 2, static_cast<float>(i) / size);
            // The last vertex of a row reads the pixel that the next sector reads first, so
            // neighbours agree on their common edge: with size 64, column 0 at j = 64 and column 1
            // at j = 0 both read pixel 64. The products are 64-bit so that large sector
            // coordinates do not overflow.
            const std::uint32_t pixel =
                terrain.mapPixel(Terrain::HeightMap, std::int64_t{m_column} * m_sectorSize + j,
                                 std::int64_t{m_row} * m_sectorSize + i);
            std::memcpy(vertex + 4, &pixel, sizeof(pixel));
        }
    }
    m_positionBuffer->unlock();
}

void Sector::fillColours(Device* device, const Terrain& terrain, std::uint32_t layer)
{
    // A layer without pixels gets no buffer, and one made by an earlier build keeps its old
    // contents.
    if (!terrain.hasMapPixels(layer)) {
        return;
    }
    // The layer list and the buffer list run in parallel: a layer's position in one is its
    // buffer's position in the other, so both must grow together.
    const auto found = std::find(m_colourLayers.begin(), m_colourLayers.end(), layer);
    VertexBuffer* buffer = nullptr;
    if (found != m_colourLayers.end()) {
        buffer = m_colourBuffers[static_cast<std::size_t>(found - m_colourLayers.begin())].get();
    } else {
        char name[32];
        std::snprintf(name, sizeof(name), kBufferName, 0u);
        Core::RefPtr<VertexBuffer> made = device->createVertexBuffer(name, {kColourColour}, gridVertexCount(), 0);
        if (!made) {
            return;
        }
        // The plain pointer is taken before the reference moves into the list, which then keeps
        // the buffer alive.
        buffer = made.get();
        m_colourBuffers.push_back(std::move(made));
        m_colourLayers.push_back(layer);
    }
    if (!fits(buffer, gridVertexCount() * kColourStride)) {
        return;
    }
    auto* bytes = static_cast<unsigned char*>(buffer->lock(0, gridVertexCount() * kColourStride, 0));
    if (bytes == nullptr) {
        return;
    }
    const std::int32_t side = m_sectorSize + 1;
    for (std::int32_t i = 0; i < side; ++i) {
        for (std::int32_t j = 0; j < side; ++j) {
            // Uses the same vertex order and pixel position as fillPositions, so a given vertex
            // index finds matching data in both buffers.
            const std::uint32_t pixel = terrain.mapPixel(layer, std::int64_t{m_column} * m_sectorSize + j,
                                                         std::int64_t{m_row} * m_sectorSize + i);
            std::memcpy(bytes + (static_cast<std::size_t>(i) * static_cast<std::size_t>(side) +
                                 static_cast<std::size_t>(j)) *
                                    kColourStride,
                        &pixel, sizeof(pixel));
        }
    }
    buffer->unlock();
}

void Sector::makePatches(Device* device, const Terrain& terrain, Unit* baseUnit, Unit* waterUnit, Unit* grassUnit,
                         Visibility::List* list)
{
    // Without a patch size the division below would be by zero.
    if (m_patchSize <= 0) {
        return;
    }
    const std::int32_t perSide = m_sectorSize / m_patchSize;
    const auto patchSize = static_cast<std::uint32_t>(m_patchSize);
    const auto sectorSize = static_cast<float>(m_sectorSize);
    const float* scale = terrain.scale();

    // One description serves the whole loop; only the start vertex and the box change from patch
    // to patch.
    Patch::Description description;
    description.positionBuffer = m_positionBuffer.get();
    for (const Core::RefPtr<VertexBuffer>& buffer : m_colourBuffers) {
        description.colourBuffers.push_back(buffer.get());
    }
    description.indexBuffer = m_indexBuffer.get();
    // The span from the patch's first to its last vertex in the sector grid, including vertices of
    // other patches in between. With patch size 32 and sector size 64 the highest index is 32 * 65
    // + 32 = 2112, so the count is 32 * 66 + 1 = 2113.
    description.vertexCount = patchSize * (static_cast<std::uint32_t>(m_sectorSize) + 2) + 1;
    description.primitiveCount = 2 * patchSize * patchSize;
    description.world = m_world;
    description.texture = m_texture.get();
    description.primarySampler = m_primarySampler;
    description.waterDepth = terrain.waterDepth();
    description.baseUnit = baseUnit;
    description.waterUnit = waterUnit;
    description.grassUnit = grassUnit;

    for (std::int32_t d = 0; d < perSide; ++d) {
        for (std::int32_t b = 0; b < perSide; ++b) {
            // Skips d patches' worth of grid rows and b patches' worth of columns. For patch size
            // 32, sector size 64 and b = d = 1 this is 32 * (1 + 65) = 2112.
            description.startVertex =
                patchSize * (static_cast<std::uint32_t>(b) + (static_cast<std::uint32_t>(m_sectorSize) + 1) *
                                                                 static_cast<std::uint32_t>(d));

            // The lowest and highest height of the patch's pixels.
            std::uint32_t lowest = 255;
            // Lowest and highest start at the opposite ends of the byte range, so the first pixel
            // sets both.
            std::uint32_t highest = 0;
            const std::int64_t firstRow = std::int64_t{m_row} * m_sectorSize + std::int64_t{d} * m_patchSize;
            const std::int64_t firstColumn = std::int64_t{m_column} * m_sectorSize + std::int64_t{b} * m_patchSize;
            for (std::int64_t y = 0; y < m_patchSize; ++y) {
                for (std::int64_t x = 0; x < m_patchSize; ++x) {
                    // The height is the top byte of the pixel, hence a value from 0 to 255.
                    const std::uint32_t height =
                        terrain.mapPixel(Terrain::HeightMap, firstColumn + x, firstRow + y) >> 24;
                    lowest = std::min(lowest, height);
                    highest = std::max(highest, height);
                }
            }

            const float ps = static_cast<float>(m_patchSize);
            // The patch's low corner in sector space, with columns along x and rows along z,
            // scaled and then moved into the world. A lowest height of 51 becomes 51 / 255 = 0.2
            // of the vertical scale.
            const auto a = transformPoint(m_world, static_cast<float>(b) * ps / sectorSize * scale[0],
                                          static_cast<float>(lowest) / 255.0f * scale[1],
                                          static_cast<float>(d) * ps / sectorSize * scale[2]);
            const auto c = transformPoint(m_world, static_cast<float>(b + 1) * ps / sectorSize * scale[0],
                                          static_cast<float>(highest) / 255.0f * scale[1],
                                          static_cast<float>(d + 1) * ps / sectorSize * scale[2]);
            // The world matrix may mirror an axis and swap the corners' order, so minimum and
            // maximum are chosen again after the transform.
            for (std::size_t i = 0; i < 3; ++i) {
                description.box[i] = std::min(a[i], c[i]);
                description.box[i + 4] = std::max(a[i], c[i]);
            }
            description.box[3] = 0.0f;
            description.box[7] = 0.0f;
            // Grows the sector's bounds by this box. The fourth values take part too, and the
            // zeros set above replace their starting extremes.
            for (std::size_t i = 0; i < 4; ++i) {
                m_bounds[i] = std::min(m_bounds[i], description.box[i]);
                m_bounds[i + 4] = std::max(m_bounds[i + 4], description.box[i + 4]);
            }

            // Patches are stored row by row, so patch(d * perSide + b) finds this one; with two
            // patches a side, d = 1 and b = 0 is index 2.
            m_patches.push_back(Core::makeRef<Patch>(device, description, list));
        }
    }
}

} // namespace Render
