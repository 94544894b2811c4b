/*
 * Builds a flat water mesh and keeps it centred under a given point. init takes the unit that
 * carries the water material, fills a vertex and an index buffer with the grid and hangs the mesh
 * on that unit. The world matrix reaches the shader through one parameter shared by this object
 * and the unit's state set, so update only has to change its value. Until an init has succeeded,
 * update does nothing.
 */
#include "client/View/Helper/SeaTerrain.h"

#include "client/ClientData.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "platform/render/D3d9.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/MatrixParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <cstring>
#include <string_view>

namespace Client {

namespace {

using Render::VertexData::channel;
using Render::VertexData::put;

constexpr Render::Vector4 kScale{512.0f, 0.1f, -512.0f, 1.0f};

// In row-vector form elements 12 to 15 are the translation row; element 13 stays 0, so the water
// keeps height 0.
kit::Matrix4 translation(float x, float z)
{
    kit::Matrix4 m = kit::identity4();
    m[12] = x;
    m[14] = z;
    return m;
}

} // namespace

SeaTerrain::SeaTerrain() : m_world(kit::identity4()) {}

SeaTerrain::~SeaTerrain()
{
    m_worldParameter.reset();
    m_unit.reset();
}

void SeaTerrain::init(Components::Asset* asset, ClientData* client)
{
    m_client = client;
    Render::Device* device = client != nullptr ? client->getDevice() : nullptr;
    m_unit.reset();
    if (asset != nullptr) {
        for (const Components::AssetTerrainGroup& group : asset->terrainGroups) {
            for (const Components::AssetMaterial& material : group.materials) {
                // The search runs on after a hit, so with several water materials the last one
                // supplies the unit.
                if (material.section != nullptr && std::string_view(material.section) == kWaterSection) {
                    m_unit = Components::AssetDatabase::createMaterialUnit(material, device);
                }
            }
        }
    }
    if (!m_unit || device == nullptr) {
        m_unit.reset();
        return;
    }

    const std::vector<std::uint16_t> channels = {channel(D3DDECLTYPE_FLOAT4, Render::VertexData::kUsagePosition),
                                                 channel(D3DDECLTYPE_FLOAT4, Render::VertexData::kUsageNormal)};
    const Core::RefPtr<Render::VertexBuffer> vertices =
        device->createVertexBuffer(kMeshName, channels, kVertexCapacity, 0);
    const Core::RefPtr<Render::IndexBuffer> indices = device->createIndexBuffer(kMeshName, kIndexCount, false, 0);
    const Core::RefPtr<Render::Mesh> mesh = device->create<Render::Mesh>();
    const Core::RefPtr<Render::Unit> geometry = device->create<Render::Unit>();
    if (vertices) {
        // Only the 1089 vertices of the grid are locked and written, 34848 bytes; the rest of the
        // buffer is left unfilled.
        if (char* out = static_cast<char*>(vertices->lock(0, kGridVertices * kVertexBytes, 0))) {
            for (std::uint32_t i = 0; i < kGridSide; ++i) {
                for (std::uint32_t j = 0; j < kGridSide; ++j) {
                    // Eight floats make the 32 bytes of a vertex: a position (x, y, 0, 1), then a
                    // normal (0, 1, 0, kNormalW). Dividing by 16 maps 0 … 32 to −1 … 1, so j = 8
                    // gives −0.5 and j = 16 gives 0.
                    out = put(out, static_cast<float>(j) / 16.0f - 1.0f);
                    out = put(out, static_cast<float>(i) / 16.0f - 1.0f);
                    out = put(out, 0.0f);
                    out = put(out, 1.0f);
                    out = put(out, 0.0f);
                    out = put(out, 1.0f);
                    out = put(out, 0.0f);
                    out = put(out, kNormalW);
                }
            }
            vertices->unlock();
        }
    }
    if (indices) {
        if (char* out = static_cast<char*>(indices->lock(0, kIndexCount * 2, 0))) {
            for (std::uint32_t r = 0; r < kCells; ++r) {
                for (std::uint32_t c = 0; c < kCells; ++c) {
                    // Cell (0, 0) gives a = 0, b = 1, d = 33 and e = 34, thus the triangles 0, 1,
                    // 33 and 33, 1, 34. The highest index, 1088, fits the 16-bit buffer.
                    const auto a = static_cast<std::uint16_t>(kGridSide * r + c);
                    const auto b = static_cast<std::uint16_t>(a + 1);
                    const auto d = static_cast<std::uint16_t>(a + kGridSide);
                    const auto e = static_cast<std::uint16_t>(a + kGridSide + 1);
                    for (const std::uint16_t index : {a, b, d, d, b, e}) {
                        out = put(out, index);
                    }
                }
            }
            indices->unlock();
        }
    }
    if (mesh) {
        mesh->setPrimitiveType(Render::Mesh::kTriangleList);
        mesh->setStreamCount(1);
        mesh->setStream(0, vertices.get());
        mesh->setIndexBuffer(indices.get());
        mesh->setPartCount(1);
        mesh->setPart(0, 0, kVertexCapacity, 0, kCells * kCells * 2);
    }
    if (geometry) {
        geometry->setMesh(mesh.get());
    }

    m_world = kit::identity4();
    // Kept as a member because update must reach the very parameter that the state set receives
    // below.
    m_worldParameter = Core::makeRef<Render::MatrixParameter>("g_World", kit::transpose4(m_world));
    // The water unit keeps its material and takes the grid.
    m_unit->setMesh(mesh.get());
    if (Render::StateSet* parameters = m_unit->stateSet()) {
        parameters->add(m_worldParameter.get());
        parameters->add(Core::makeRef<Render::VectorParameter>("g_Scale", kScale).get());
    }
}

void SeaTerrain::update(const Render::Vector4& point)
{
    if (m_worldParameter) {
        // The matrix is built anew rather than shifted, so calls do not add up: (100, 5, 200) puts
        // the water at x 100 and z 200 whatever came before.
        m_world = translation(point.x, point.z);
        m_worldParameter->setValue(kit::transpose4(m_world));
    }
}

} // namespace Client
