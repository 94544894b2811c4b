/*
 * Turns particles into quads in a vertex buffer. setupUnit() has to come first: it builds the
 * render unit, world matrix and mesh, and until then the material and world setters do nothing. On
 * each fill, fillUnit() locks the buffer, writes four vertices per particle through writeQuad()
 * and then sets the mesh's draw range to the quads written. When nothing can be written the range
 * becomes zero, so old vertices are not drawn.
 */
#include "render/Particles/ParticleUnit.h"

#include "core/Hash.h"
#include "platform/render/D3d9.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Particles/IndexGenerator.h"
#include "render/Particles/ParticleSystem.h"
#include "render/Skinner_Dx9_S32.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Render {

namespace {

using namespace Render::VertexData;

// Position, colour, texture coordinate, corner (two half floats) and rotation: 32 bytes.
const std::vector<std::uint16_t>& particleChannels()
{
    // The order here is the byte order in which writeQuad() writes: 12 + 4 + 8 + 4 + 4 = 32. A
    // change to either has to be made in both, and in kVertexBytes.
    static const std::vector<std::uint16_t> channels = {
        channel(D3DDECLTYPE_FLOAT3, kUsagePosition), channel(D3DDECLTYPE_D3DCOLOR, kUsageColour),
        channel(D3DDECLTYPE_FLOAT2, kUsageTexCoord), channel(D3DDECLTYPE_FLOAT16_2, kUsageTexCoord),
        channel(D3DDECLTYPE_FLOAT1, kUsageTexCoord)};
    return channels;
}

} // namespace

ParticleUnit::ParticleUnit() = default;

ParticleUnit::~ParticleUnit() = default;

void ParticleUnit::setupUnit(Device* device, std::uint32_t capacity)
{
    if (m_unit || device == nullptr) {
        return;
    }
    // 16-bit indices reach 16384 quads.
    m_capacity = std::min(capacity, IndexGenerator::kQuads);
    m_unit = device->create<Unit>();
    if (!m_unit) {
        return;
    }
    // The matrix starts as identity, so a transform passed to setWorld() before setup is lost and
    // has to be set again.
    m_world = Core::makeRef<MatrixParameter>("g_World", kit::identity4());
    if (StateSet* set = m_unit->stateSet()) {
        set->add(m_world.get());
    }
    const Core::RefPtr<Mesh> mesh = device->create<Mesh>();
    if (!mesh) {
        return;
    }
    // The label is the same for every unit; each buffer is its own.
    char label[32];
    std::snprintf(label, sizeof label, "ParticleVertices_%08x", 0u);
    const Core::RefPtr<VertexBuffer> vertices =
        device->createVertexBuffer(label, particleChannels(), 4 * m_capacity, 1);
    IndexGenerator::registerFile();
    const Core::RefPtr<IndexBuffer> indices = device->create<IndexBuffer>(Core::hashString(0, IndexGenerator::kPath));
    mesh->setPrimitiveType(Mesh::kTriangleList);
    mesh->setStreamCount(1);
    mesh->setStream(0, vertices.get());
    mesh->setIndexBuffer(indices.get());
    mesh->setPartCount(1);
    // Four vertices and two triangles per quad: a capacity of 16384 gives 65536 vertices, the last
    // one at index 65535, and 32768 triangles.
    mesh->setPart(0, 0, 4 * m_capacity, 0, 2 * m_capacity);
    m_unit->setMesh(mesh.get());
}

void ParticleUnit::setMaterial(Material* material)
{
    if (m_unit) {
        m_unit->setMaterial(material);
    }
}

Mesh* ParticleUnit::mesh() const { return m_unit ? m_unit->mesh() : nullptr; }

VertexBuffer* ParticleUnit::vertexBuffer() const
{
    const Mesh* geometry = mesh();
    return geometry != nullptr && geometry->streamCount() > 0 ? geometry->stream(0) : nullptr;
}

void ParticleUnit::setWorld(const kit::Matrix4& world)
{
    if (m_world) {
        m_world->setValue(world);
    }
}

void ParticleUnit::drawQuads(std::uint32_t n)
{
    if (Mesh* geometry = mesh()) {
        geometry->setPart(0, 0, 4 * n, 0, 2 * n);
    }
}

void ParticleUnit::writeQuad(char* out, const Particle& particle, const std::array<float, 4>& atlas,
                             const kit::Matrix4* placement)
{
    float su = 1.0f;
    float sv = 1.0f;
    // The texture span is the first pair divided by the second: an atlas of 64, 32, 256, 256 gives
    // 0.25 by 0.125. Without a positive divisor in both places the whole texture is used.
    if (atlas[2] > 0.0f && atlas[3] > 0.0f) {
        su = atlas[0] / atlas[2];
        sv = atlas[1] / atlas[3];
    }
    std::array<float, 3> position = particle.position;
    if (placement != nullptr) {
        const kit::Matrix4& m = *placement;
        for (std::size_t c = 0; c < 3; ++c) {
            // Row-vector product with the translation in elements 12 to 14. It reads from
            // particle.position, not from the copy, so components already written do not feed into
            // the later ones.
            position[c] = particle.position[0] * m[c] + particle.position[1] * m[4 + c] +
                          particle.position[2] * m[8 + c] + m[12 + c];
        }
    }
    const std::uint16_t plus = Skinner_Dx9_S32::toHalf(particle.size);
    const std::uint16_t minus = Skinner_Dx9_S32::toHalf(-particle.size);
    const float u[4] = {0.0f, su, 0.0f, su};
    const float v[4] = {0.0f, 0.0f, sv, sv};
    // The corners run upper left, upper right, lower left, lower right, matching u and v above; v
    // grows as the corner's y falls. The four vertices share one centre and differ only in corner
    // and texture coordinate.
    const std::uint16_t cornerX[4] = {minus, plus, minus, plus};
    const std::uint16_t cornerY[4] = {plus, plus, minus, minus};
    for (std::size_t corner = 0; corner < 4; ++corner) {
        out = put(out, position[0]);
        out = put(out, position[1]);
        out = put(out, position[2]);
        out = put(out, particle.colour);
        out = put(out, u[corner]);
        out = put(out, v[corner]);
        out = put(out, cornerX[corner]);
        out = put(out, cornerY[corner]);
        out = put(out, particle.rotation);
    }
}

void ParticleUnit::fillUnit(const ParticleSystem& system)
{
    const std::span<const Particle> particles = system.particles();
    // Particles beyond the unit's capacity are left out of the drawing but go on being simulated.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(m_capacity, particles.size()));
    VertexBuffer* vertices = vertexBuffer();
    if (n == 0 || vertices == nullptr) {
        drawQuads(0);
        return;
    }
    auto* out = static_cast<char*>(vertices->lock(0, kQuadBytes * n, kLockDiscard));
    if (out == nullptr) {
        drawQuads(0);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // No placement is passed, so positions go in as stored and "g_World" does the placing.
        writeQuad(out + static_cast<std::size_t>(i) * kQuadBytes, particles[i], m_atlas);
    }
    vertices->unlock();
    drawQuads(n);
    // Reached only after a complete write; the early returns leave the mark as fillUnits() cleared
    // it.
    m_filled = 1;
}

} // namespace Render
