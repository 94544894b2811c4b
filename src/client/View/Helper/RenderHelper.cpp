/*
 * Collects render batches and spreads them over a set of passes, and builds textured quads and
 * packed colours for drawing code. Each pass has a list of batch indices; submit follows these
 * lists to push the helper's own batches and the extra ones into the passes, then hands the passes
 * to the device. submit does not empty what was collected, so clear belongs between two rounds.
 * The quad functions are independent of the passes: one builds the mesh from given corners and
 * indices, the other adds a shared index buffer and a material.
 */
#include "client/View/Helper/RenderHelper.h"

#include "platform/render/D3d9.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <cstdio>
#include <cstring>

namespace Client {

namespace {

using namespace Render::VertexData;

// The resource of the index buffer every quad shares: 0, 1, 2 and 0, 2, 3.
constexpr std::uint32_t kQuadIndexBufferId = 0xf3d69b85u;
// Opaque white vertices leave a texture's colours unchanged where a shader multiplies the two.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Position (three floats), colour and texture coordinate (two floats).
constexpr std::size_t kQuadVertexBytes = 24;

} // namespace

// Passes, index lists and enabled flags all get passCount entries, since submit reads the three
// with the same number. Passes start enabled but with empty lists, so they receive no batches
// until setPassBatches is called. Without a device the passes and batches are null, which clear
// and pass() allow for.
RenderHelper::RenderHelper(Render::Device* device, std::uint32_t passCount)
    : m_passBatches(passCount)
    , m_device(device)
    , m_passEnabled(passCount, 1)
{
    m_passes.reserve(passCount);
    for (std::uint32_t i = 0; i < passCount; ++i) {
        m_passes.push_back(device != nullptr ? device->create<Render::Context>() : nullptr);
    }
    for (Core::RefPtr<Render::Batch>& batch : m_batches) {
        batch = device != nullptr ? device->create<Render::Batch>() : nullptr;
    }
}

RenderHelper::~RenderHelper() = default;

const std::vector<Render::Batch*>& RenderHelper::extraBatches(std::uint32_t index) const
{
    static const std::vector<Render::Batch*> none;
    return index < kBatchCount ? m_extraBatches[index] : none;
}

// Replaces the pass's whole list. The order of the indices is the order of pushing, and an index
// may stand in several passes, which then share that batch.
void RenderHelper::setPassBatches(const std::vector<std::int32_t>& indices, std::uint32_t pass)
{
    if (pass < m_passBatches.size()) {
        m_passBatches[pass] = indices;
    }
}

// Empties contents only: index lists and enabled flags stay, so they need not be set again for the
// next round.
void RenderHelper::clear()
{
    for (const Core::RefPtr<Render::Context>& context : m_passes) {
        if (context) {
            context->clearBatches();
        }
    }
    for (std::vector<Render::Batch*>& extra : m_extraBatches) {
        extra.clear();
    }
    for (const Core::RefPtr<Render::Batch>& batch : m_batches) {
        if (batch) {
            batch->clear();
        }
    }
}

// Entry i joins the extras of batch i. The lists hold plain pointers without a reference, so the
// caller has to keep these batches alive until clear or their last submit.
void RenderHelper::addExtraBatches(const std::array<Render::Batch*, kBatchCount>& perBatch)
{
    for (std::uint32_t i = 0; i < kBatchCount; ++i) {
        if (perBatch[i] != nullptr) {
            m_extraBatches[i].push_back(perBatch[i]);
        }
    }
}

// The pointer is stored as given, with no null check, so it has to be a real batch.
void RenderHelper::addExtraBatch(Render::Batch* batch) { m_extraBatches[kExtraBatchIndex].push_back(batch); }

// Fills the enabled passes first and submits afterwards. For a pass listing 2 and 0, the order is
// the extras of 2, batch 2, the extras of 0, batch 0. Without a device the passes are filled but
// not submitted.
void RenderHelper::submit(Render::Device* device)
{
    for (std::size_t pass = 0; pass < m_passes.size(); ++pass) {
        Render::Context* context = m_passes[pass].get();
        if (m_passEnabled[pass] == 0 || context == nullptr) {
            continue;
        }
        for (const std::int32_t index : m_passBatches[pass]) {
            // Indices come from the views' own tables; one outside them names no batch.
            if (index < 0 || static_cast<std::uint32_t>(index) >= kBatchCount) {
                continue;
            }
            for (Render::Batch* extra : m_extraBatches[static_cast<std::size_t>(index)]) {
                context->push(extra);
            }
            context->push(m_batches[static_cast<std::size_t>(index)].get());
        }
    }
    if (device == nullptr) {
        return;
    }
    // Disabled passes are submitted too; the flag only keeps new batches out of them.
    for (const Core::RefPtr<Render::Context>& context : m_passes) {
        device->submit(context.get());
    }
}

Render::Context* RenderHelper::pass(std::uint32_t index) const
{
    return index < m_passes.size() ? m_passes[index].get() : nullptr;
}

void RenderHelper::setPassEnabled(std::uint32_t index, bool enabled)
{
    if (index < m_passEnabled.size()) {
        m_passEnabled[index] = enabled ? 1 : 0;
    }
}

// Corners are stored in the order given, so they have to suit the caller's index buffer, which
// must hold six indices for two triangles. Gives none if any of the three objects cannot be made.
// The unit comes back without a material; that is left to the caller.
Core::RefPtr<Render::Unit> createQuadMeshUnit(Render::Device* device, const char* name,
                                              const std::array<QuadVertex, 4>& corners, Render::IndexBuffer* indices)
{
    if (device == nullptr) {
        return {};
    }
    // The writing loop below has to keep to this order and these sizes: 12 bytes of position, 4 of
    // colour and 8 of texture coordinate make 24 per vertex, 96 for the quad.
    const std::vector<std::uint16_t> channels = {channel(D3DDECLTYPE_FLOAT3, kUsagePosition),
                                                 channel(D3DDECLTYPE_D3DCOLOR, kUsageColour),
                                                 channel(D3DDECLTYPE_FLOAT2, kUsageTexCoord)};
    const Core::RefPtr<Render::VertexBuffer> vertices = device->createVertexBuffer(name, channels, 4, 0);
    const Core::RefPtr<Render::Mesh> mesh = device->create<Render::Mesh>();
    Core::RefPtr<Render::Unit> unit = device->create<Render::Unit>();
    if (!vertices || !mesh || !unit) {
        return {};
    }
    if (char* out = static_cast<char*>(vertices->lock(0, 4 * kQuadVertexBytes, 0))) {
        for (const QuadVertex& corner : corners) {
            out = put(out, corner.x);
            out = put(out, corner.y);
            out = put(out, corner.z);
            out = put(out, kWhite);
            out = put(out, corner.u);
            out = put(out, corner.v);
        }
        vertices->unlock();
    }
    mesh->setPrimitiveType(Render::Mesh::kTriangleList);
    mesh->setStreamCount(1);
    mesh->setStream(0, vertices.get());
    mesh->setIndexBuffer(indices);
    mesh->setPartCount(1);
    mesh->setPart(0, 0, 4, 0, 2);
    unit->setMesh(mesh.get());
    return unit;
}

// The corners run around the edge, not row by row, and enter the mesh in reverse: corner3 becomes
// vertex 0 with texture coordinate (0, 0), corner0 becomes vertex 3 with (0, 1). The triangles are
// therefore corners 3, 2, 1 and 3, 1, 0.
Core::RefPtr<Render::Unit> createQuadUnit(Render::Device* device, const Render::Vector4& corner0,
                                          const Render::Vector4& corner1, const Render::Vector4& corner2,
                                          const Render::Vector4& corner3, Render::Material* material)
{
    if (device == nullptr) {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "QuadUnit%08x", 0u);
    const Core::RefPtr<Render::IndexBuffer> indices = device->create<Render::IndexBuffer>(kQuadIndexBufferId);
    Core::RefPtr<Render::Unit> unit = createQuadMeshUnit(device, name,
                                                         {QuadVertex{corner3.x, corner3.y, corner3.z, 0.0f, 0.0f},
                                                          QuadVertex{corner2.x, corner2.y, corner2.z, 1.0f, 0.0f},
                                                          QuadVertex{corner1.x, corner1.y, corner1.z, 1.0f, 1.0f},
                                                          QuadVertex{corner0.x, corner0.y, corner0.z, 0.0f, 1.0f}},
                                                         indices.get());
    if (unit) {
        unit->setMaterial(material);
    }
    return unit;
}

// Takes red, green, blue, alpha and packs them with alpha in the top byte, as Direct3D colours are
// laid out. Fractions are cut off, not rounded: {1, 0.5, 0, 1} gives 255, 127, 0, 255 and so
// 0xFFFF7F00.
std::uint32_t packColor(const std::array<float, 4>& colour)
{
    auto byte = [](float component) -> std::uint32_t {
        const float scaled = component * 255.0f;
        // Below 0 (and not a number) gives 0, 256 and above 255.
        if (!(scaled > 0.0f)) {
            return 0;
        }
        // The limit is tested before the cast, because converting a float too large for the
        // integer type is undefined. Values from 255 up to 256 are cut to 255 by the cast itself.
        return scaled >= 256.0f ? 255u : static_cast<std::uint32_t>(scaled);
    };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

} // namespace Client
