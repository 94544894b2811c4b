/*
 * Draws a town seen from straight above into two layers, with one flat coloured quad per building
 * in the upper one. Adding or removing a building only edits the entry list and raises a dirty
 * flag; the next render() turns the whole list into vertices, so many changes between two frames
 * cost one rebuild. init() has to come first, because it makes the camera, without which render()
 * does nothing, and the unit whose mesh carries the quads. The buffers are kept between rebuilds
 * and replaced only when the buildings outgrow them.
 */
#include "client/View/Helper/Minimap.h"

#include "client/ClientData.h"
#include "client/View/Helper/RenderHelper.h"
#include "core/Hash.h"
#include "database/TownMap/Building.h"
#include "platform/render/D3d9.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Client {

namespace {

using namespace Render::VertexData;

constexpr std::uint32_t kDynamicBuffer = 1;
// 16-bit indices reach this many vertices.
constexpr std::uint32_t kShortIndexVertices = 0x10000;

// Slot i of a quad over vertices 4i … 4i + 3: (0, 2, 1) and (0, 3, 2).
template <class Index>
void writeQuadIndices(void* bytes, std::uint32_t slots)
{
    auto* out = static_cast<Index*>(bytes);
    for (std::uint32_t i = 0; i < slots; ++i) {
        // Slot 1 starts at vertex 4 and gives 4, 6, 5, 4, 7, 6. With 65536 vertices the highest
        // index is 65535, which still fits 16 bits.
        const std::uint32_t first = 4 * i;
        for (const std::uint32_t corner : {0u, 2u, 1u, 0u, 3u, 2u}) {
            *out++ = static_cast<Index>(first + corner);
        }
    }
}

// Both the material object and the data it resolves to must be ready; if either is missing, the
// answer is false.
bool materialLoaded(Render::Material* material)
{
    if (material == nullptr || !material->isLoaded()) {
        return false;
    }
    const Render::MaterialData* data = Render::MaterialDataManager::dataOf(*material);
    return data != nullptr && data->isReady();
}

kit::Matrix4 transposed(const kit::Matrix4& matrix) { return kit::transpose4(matrix); }

} // namespace

Minimap::Minimap() = default;

// Defined here, where the buffer classes behind the reference-counted members are complete types;
// the header only forward-declares them.
Minimap::~Minimap() = default;

void Minimap::init(ClientData* client, const anim::Transform& townFrame, float width, float height)
{
    Render::Device* device = client != nullptr ? client->getDevice() : nullptr;
    Setup setup;
    setup.device = device;
    setup.passName = kPassName;
    setup.layerCount = kLayerCount;
    setup.renderTargets = {kTerrainTarget, kBuildingsTarget};
    setup.quadMaterial = kQuadMaterial;
    setup.clearColour = kClearColour;
    ObjectShader::init(setup);
    // The base class is set up even without a device, but no camera is made then, and render()
    // returns at its first test.
    if (device == nullptr) {
        return;
    }

    const anim::Vector4& centre = townFrame.translation();
    m_camera = Core::makeRef<Render::Camera>();
    m_camera->position = {centre.x, kEyeHeight, centre.z, 1.0f};
    m_camera->target = {centre.x, kTargetHeight, centre.z, 1.0f};
    // The view runs straight down, so the world's vertical cannot serve as up. A zero axis is
    // passed on undivided, because dividing by its length would give NaN.
    const anim::Vector4& axis = townFrame.axis(2);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    m_camera->up = length != 0.0f ? Render::Vector4{axis.x / length, axis.y / length, axis.z / length, 0.0f}
                                  : Render::Vector4{axis.x, axis.y, axis.z, 0.0f};
    m_camera->mode = 1;
    // The box is centred on the town: a width of 400 spans -200 to 200. From the eye at height 50
    // the near plane lies at 49 and the far plane, 55 away, at -5, the target's height.
    m_camera->orthoLeft = -width / 2.0f;
    m_camera->orthoRight = width / 2.0f;
    m_camera->orthoTop = height / 2.0f;
    m_camera->orthoBottom = -height / 2.0f;
    m_camera->orthoNear = kNear;
    m_camera->orthoFar = kFar;
    // The combined matrix comes last, since it is built from the view and the projection.
    m_camera->updateView();
    m_camera->applyMode();
    m_camera->updateViewProjection();

    m_buildingsUnit = device->create<Render::Unit>();
    const Core::RefPtr<Render::Mesh> mesh = device->create<Render::Mesh>();
    // If either object is missing the unit is dropped, and rebuildQuads() then finds no mesh and
    // returns.
    if (m_buildingsUnit && mesh) {
        const Core::RefPtr<Render::Material> material =
            device->create<Render::Material>(Core::hashString(0, kBuildingsMaterial));
        if (material) {
            material->requestLoad();
        }
        m_buildingsUnit->setMaterial(material.get());
        mesh->setPrimitiveType(Render::Mesh::kTriangleList);
        mesh->setPartCount(1);
        m_buildingsUnit->setMesh(mesh.get());
        addUnit(m_buildingsUnit.get(), kBuildingsLayer);
    } else {
        m_buildingsUnit.reset();
    }
    m_quadCapacity = 0;
    m_buildingsDirty = true;
}

// Reads m_quad without a test, so render() checks it before calling. Building buffers that do not
// exist do not count against the result; the terrain can be drawn without them.
bool Minimap::isLoaded() const
{
    const Render::Mesh* quadMesh = m_quad->mesh();
    if (quadMesh == nullptr || !quadMesh->isReady() || !materialLoaded(m_quad->material())) {
        return false;
    }
    if (m_quad->stateSet() == nullptr || !m_quad->stateSet()->isReady()) {
        return false;
    }
    if (m_parameters && !m_parameters->isReady()) {
        return false;
    }
    if (m_quadVertices && !m_quadVertices->isLoaded()) {
        return false;
    }
    return !m_quadIndices || m_quadIndices->isLoaded();
}

void Minimap::render()
{
    if (!m_quad || !m_camera) {
        return;
    }
    // The rebuild comes before the load test because it may replace the very buffers that test
    // looks at.
    if (m_buildingsDirty) {
        rebuildQuads();
    }
    if (!isLoaded()) {
        return;
    }
    // The camera's matrices are transposed on their way to the pass's parameters; the combined one
    // feeds two of them.
    const kit::Matrix4 viewProjection = transposed(m_camera->viewProjection);
    m_viewProjection->setValue(viewProjection);
    m_matrixViewProjection->setValue(viewProjection);
    m_view->setValue(transposed(m_camera->view));
    m_projection->setValue(transposed(m_camera->projection));
    ObjectShader::render();
}

// The buffers are made on the first rebuild even without buildings: a mesh without them never
// counts as ready, and layer 1 would wait for it for ever.
void Minimap::rebuildQuads()
{
    Render::Mesh* mesh = m_buildingsUnit ? m_buildingsUnit->mesh() : nullptr;
    // The early returns in this method leave the dirty flag set, so the next render() tries again.
    if (mesh == nullptr) {
        return;
    }
    const auto count = static_cast<std::uint32_t>(m_buildings.size());
    const std::uint32_t vertices = 4 * count;
    // The second test covers a first rebuild without buildings, where 0 vertices do not exceed a
    // capacity of 0.
    if (vertices > m_quadCapacity || !m_quadVertices) {
        // 1100 buildings need 4400 vertices, rounded up to 4608, which is 18 steps of 256. Up to
        // 1024 buildings fit the least capacity.
        const std::uint32_t capacity =
            std::max(kLeastCapacity, (vertices + kCapacityStep - 1) / kCapacityStep * kCapacityStep);
        const std::vector<std::uint16_t> channels = {channel(D3DDECLTYPE_FLOAT3, kUsagePosition),
                                                     channel(D3DDECLTYPE_D3DCOLOR, kUsageColour)};
        Core::RefPtr<Render::VertexBuffer> vertexBuffer =
            m_device->createVertexBuffer(kBuildingsBufferName, channels, capacity, kDynamicBuffer);
        const std::uint32_t slots = capacity / 4;
        // Past what 16-bit indices reach, the indices take 32 bits.
        const bool wide = capacity > kShortIndexVertices;
        Core::RefPtr<Render::IndexBuffer> indexBuffer =
            m_device->createIndexBuffer(kBuildingsBufferName, 6 * slots, wide, 0);
        // The new buffers stay in locals until both exist, so a failure leaves the old pair and
        // its capacity as they were.
        if (!vertexBuffer || !indexBuffer) {
            return;
        }
        // The index pattern depends on the slot number alone, so it is written once per capacity,
        // for all slots rather than those in use.
        if (void* bytes = indexBuffer->lock(0, 6 * slots * (wide ? 4u : 2u), 0)) {
            if (wide) {
                writeQuadIndices<std::uint32_t>(bytes, slots);
            } else {
                writeQuadIndices<std::uint16_t>(bytes, slots);
            }
            indexBuffer->unlock();
        }
        m_quadVertices = std::move(vertexBuffer);
        m_quadIndices = std::move(indexBuffer);
        m_quadCapacity = capacity;
        mesh->setStreamCount(1);
        mesh->setStream(0, m_quadVertices.get());
        mesh->setIndexBuffer(m_quadIndices.get());
    }
    if (count > 0) {
        // Discarding gives up the former contents so that the driver need not wait for the GPU;
        // that is why every quad is written again, not just the changed ones.
        if (auto* bytes = static_cast<char*>(
                m_quadVertices->lock(0, vertices * kVertexBytes, Render::VertexBuffer::kLockDiscard))) {
            char* out = bytes;
            for (const BuildingEntry& entry : m_buildings) {
                for (std::size_t k = 0; k < 4; ++k) {
                    // Three floats and the packed colour fill the 16 bytes of kVertexBytes; the
                    // quads lie flat at height 0.
                    out = put(out, entry.x[k]);
                    out = put(out, 0.0f);
                    out = put(out, entry.z[k]);
                    out = put(out, entry.colour);
                }
            }
            m_quadVertices->unlock();
        }
    }
    // Four vertices make two triangles: 3 buildings give 12 vertices and 6 triangles. Without
    // buildings both counts are 0, so no former quad is drawn.
    mesh->setPart(0, 0, vertices, 0, vertices / 2);
    markLayerDirty(kBuildingsLayer);
    m_buildingsDirty = false;
}

void Minimap::markBuildingsChanged()
{
    m_buildingsDirty = true;
    markLayerDirty(kBuildingsLayer);
}

void Minimap::addBuilding(const std::array<float, 4>& colour, const std::array<anim::Vector4, 4>& corners,
                          Database::Building* record)
{
    // Taking the old entry out first keeps the list at one quad per record; the new entry goes to
    // the end.
    removeBuilding(record);
    BuildingEntry entry;
    entry.record = record;
    entry.colour = packColor(colour);
    for (std::size_t k = 0; k < 4; ++k) {
        entry.x[k] = corners[k].x;
        entry.z[k] = corners[k].z;
    }
    m_buildings.push_back(std::move(entry));
    markBuildingsChanged();
}

void Minimap::removeBuilding(const Database::Building* record)
{
    const auto found = std::find_if(m_buildings.begin(), m_buildings.end(),
                                    [record](const BuildingEntry& entry) { return entry.record.get() == record; });
    // The last entry fills the gap, which saves shifting the others but changes their order. The
    // inner test keeps an entry from being moved onto itself. An unknown record leaves the list
    // alone yet still causes a rebuild.
    if (found != m_buildings.end()) {
        if (found != m_buildings.end() - 1) {
            *found = std::move(m_buildings.back());
        }
        m_buildings.pop_back();
    }
    markBuildingsChanged();
}

void Minimap::clearBuildings()
{
    // Clearing the batches also takes out the building unit, so it is added again below; nothing
    // here refills layer 0.
    for (Layer& layer : m_layers) {
        for (const Core::RefPtr<Render::Batch>& batch : layer.batches) {
            batch->clear();
        }
        layer.dirty = true;
    }
    addUnit(m_buildingsUnit.get(), kBuildingsLayer);
    m_buildings.clear();
    markBuildingsChanged();
}

} // namespace Client
