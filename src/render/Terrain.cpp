/*
 * Loads a height-mapped ground, builds its grid of sectors and submits the patches found visible.
 * load() stores the description, requests the map images and makes the sectors, but these are
 * built only once every map resource present is loaded, either at once or later from
 * onResourceLoaded(). Building reads the images into per-layer pixel arrays first and then hands
 * the sectors this terrain and its units. Readiness and the primary texture depend on both maps
 * and materials, which may finish in either order, so both are worked out again as load messages
 * arrive. For drawing, the two cull matrices are set before cull() is called.
 */
#include "render/Terrain.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/FileBytesResource.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceBase.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Sector.h"
#include "render/Surface.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/Visibility/List.h"

#include <cmath>
#include <cstring>

namespace Render {

namespace {

// The map images are read as 32 bits a pixel; other formats give no pixels.
bool isFourBytesAPixel(std::uint32_t formatIndex)
{
    // Judged by the format the row creates, so row 7 (24-bit files, created as X8R8G8B8) passes as
    // well.
    const D3DFORMAT format = TextureFormat::createFormat(formatIndex);
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// A unit without a material counts as not loaded, which keeps the terrain from being ready.
bool materialLoaded(const Unit* unit) { return unit->material() != nullptr && unit->material()->isLoaded(); }

// The texture a texture parameter holds, or none.
Texture* textureOf(const BaseParameter* parameter)
{
    const auto* texture = dynamic_cast<const TextureParameter*>(parameter);
    return texture != nullptr ? texture->getValue() : nullptr;
}

} // namespace

Core::ReferencedObject* Terrain::create(Device*, std::uint32_t) { return new Terrain(); }

const std::uint32_t* Terrain::visibilityGroup()
{
    // A function-local static gives every caller the same address.
    static const std::uint32_t group = 0;
    return &group;
}

Terrain::Terrain() = default;

// Defined here, where the sector, unit and visibility types held by the members are complete; the
// header itself only forward-declares them.
Terrain::~Terrain() = default;

bool Terrain::load(Device* device, const TerrainDescription& description)
{
    // Connected before any load is requested, so that no completion is missed. Without a queue
    // there is no connection, and maps that finish later are not read.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadConnection = queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &Terrain::onResourceLoaded);
    }
    m_device = device;

    m_sectorsAcross = description.sectorsAcross;
    m_sectorsDown = description.sectorsDown;
    m_sectorSize = description.sectorSize;
    m_scale = description.scale;
    m_position = description.position;
    m_waterDepth = description.waterDepth;
    m_passMasks = description.passMasks;
    m_baseUnit = description.baseUnit;
    m_grassUnit = description.grassUnit;
    m_waterUnit = description.waterUnit;
    m_meshUnits = description.meshUnits;
    m_primarySampler = description.primarySampler;

    bool loaded = true;
    Core::GenericManager* manager = Core::GenericManager::instance();
    const std::array<std::uint32_t, LayerCount> keys{description.heightMap, description.blendMap,
                                                     description.overlayMap};
    // A key of 0 is skipped and leaves loaded true, so an absent map does not hold up the build.
    // One resource still pending is enough to postpone it to onResourceLoaded().
    for (std::uint32_t i = 0; i < LayerCount; ++i) {
        if (keys[i] == 0 || manager == nullptr) {
            continue;
        }
        m_layers[i].resource = manager->getResource(keys[i]);
        if (m_layers[i].resource && !m_layers[i].resource->isLoaded()) {
            loaded = false;
            m_layers[i].resource->requestLoad();
        }
    }

    m_visibilityList = Core::makeRef<Visibility::List>();
    // release() gives up the created state's reference and adopt() takes it over, so the count is
    // not raised a second time.
    m_cullState = Core::RefPtr<Visibility::State>::adopt(
        static_cast<Visibility::State*>(m_visibilityList->create(Visibility::State::kTypeName, this).release()));

    // A grid without sectors or with sectors of no pixels has nothing to draw.
    if (m_sectorsAcross > 0 && m_sectorsDown > 0 && m_sectorSize > 0 && device != nullptr) {
        std::uint32_t number = 0;
        for (std::int32_t row = 0; row < m_sectorsDown; ++row) {
            for (std::int32_t column = 0; column < m_sectorsAcross; ++column, ++number) {
                kit::Matrix4 world = kit::identity4();
                // Elements 3, 7 and 11 hold the translation. m_scale[0] and m_scale[2] are the
                // world size of one sector: with a scale of 512 and a position of 100, column 2
                // starts at 2 * 512 + 100 = 1124.
                world[3] = static_cast<float>(column) * m_scale[0] + m_position[0];
                world[7] = m_position[1];
                world[11] = static_cast<float>(row) * m_scale[2] + m_position[2];
                world[15] = m_position[3];
                Core::RefPtr<Texture> texture;
                // number runs row by row: in a grid 4 across, column 2 of row 1 takes entry 6.
                // Sectors past the end of a shorter list get no texture of their own.
                if (!description.sectorTextures.empty() && number < description.sectorTextures.size()) {
                    texture = device->create<Texture>(description.sectorTextures[number]);
                    if (texture) {
                        texture->requestLoad();
                    }
                }
                m_sectors.push_back(
                    Core::makeRef<Sector>(world, m_sectorSize, column, row, m_primarySampler, texture.get()));
            }
        }
    }

    // With all maps already loaded, no message need follow, so the work of onResourceLoaded() is
    // done here. Readiness comes after reading because it looks at the height pixels.
    if (loaded) {
        readMaps();
        buildSectors();
    }
    updateReady();
    if (m_ready) {
        applyPrimaryTexture();
    }
    return true;
}

// Uses the view and projection last set through setCullMatrixA() and setCullMatrixB(). The patches
// come back group by group as plain pointers in a vector that is reused, and each is submitted
// with the pass masks.
std::uint32_t Terrain::cull(std::span<Batch* const> batches)
{
    if (!m_visibilityList || !m_cullState) {
        return 0;
    }
    m_visibilityList->cull(m_cullState.get());
    std::uint32_t submitted = 0;
    std::vector<Core::ReferencedObject*> found;
    for (std::uint32_t group = 0; group < static_cast<std::uint32_t>(m_cullState->groupCount()); ++group) {
        found.clear();
        m_cullState->collectGroup(static_cast<int>(group), found);
        for (Core::ReferencedObject* owner : found) {
            // The list holds the entries of this terrain's patches only, each with its patch as user data.
            if (auto* patch = static_cast<Patch*>(owner)) {
                patch->submit(batches, m_passMasks);
                ++submitted;
            }
        }
    }
    return submitted;
}

std::int32_t Terrain::sectorsDown() const
{
    // Counted from the sectors really made, so it is 0 when load() made none: 12 sectors at 4
    // across give 3.
    return m_sectorsAcross > 0 ? static_cast<std::int32_t>(m_sectors.size()) / m_sectorsAcross : 0;
}

Sector* Terrain::sector(std::int32_t column, std::int32_t row) const
{
    // The column needs its own upper bound, since column 4 of a grid 4 across would otherwise land
    // on the first sector of the next row. Rows past the end are caught by the index check below.
    if (column < 0 || row < 0 || column >= m_sectorsAcross) {
        return nullptr;
    }
    const std::size_t index =
        static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_sectorsAcross);
    return index < m_sectors.size() ? m_sectors[index].get() : nullptr;
}

std::int32_t Terrain::mapHeight() const
{
    return m_mapWidth > 0 ? static_cast<std::int32_t>(m_layers[HeightMap].pixels.size() /
                                                      static_cast<std::size_t>(m_mapWidth))
                          : 0;
}

void Terrain::applyTexture(Texture* texture)
{
    for (const Core::RefPtr<Sector>& sector : m_sectors) {
        sector->applyTexture(m_device.get(), texture);
    }
}

void Terrain::setCullMatrixA(const kit::Matrix4& matrix)
{
    if (m_cullState) {
        m_cullState->setView(matrix);
    }
}

void Terrain::setCullMatrixB(const kit::Matrix4& matrix)
{
    if (m_cullState) {
        m_cullState->setProjection(matrix);
    }
}

// Gives the raw byte, 0 to 255, without applying m_scale[1]: a pixel of 0x80402010 reads as 128.
float Terrain::heightAt(float x, float z) const
{
    const std::vector<std::uint32_t>& heights = m_layers[HeightMap].pixels;
    if (heights.empty()) {
        return defaultHeight();
    }
    const float dx = x - m_position[0];
    const float dz = z - m_position[2];
    const auto width = static_cast<float>(m_mapWidth);
    // Written as a negation so that a NaN coordinate fails too and gets the default height. Points
    // exactly on the edge count as outside.
    if (!(0.0f < dx && dx < width && 0.0f < dz && dz < static_cast<float>(m_mapHeight))) {
        return defaultHeight();
    }
    const float index = width * (dz * width / m_scale[2]) + dx * width / m_scale[0];
    // An index off the height map (also one of a zero scale) reads nothing.
    if (!(index >= 0.0f && index < static_cast<float>(heights.size()))) {
        return defaultHeight();
    }
    const auto at = static_cast<std::size_t>(index);
    if (at >= heights.size()) {
        return defaultHeight();
    }
    // The alpha byte, unsigned as the patch boxes and the shaders read it.
    return static_cast<float>(heights[at] >> 24);
}

Unit* Terrain::meshUnit(std::uint32_t index) const
{
    return index < m_meshUnits.size() ? m_meshUnits[index].get() : nullptr;
}

const std::vector<std::uint32_t>& Terrain::mapPixels(std::uint32_t layer) const
{
    // A static empty vector, so the returned reference stays valid for an unknown layer.
    static const std::vector<std::uint32_t> none;
    return layer < LayerCount ? m_layers[layer].pixels : none;
}

std::uint32_t Terrain::mapPixel(std::uint32_t layer, std::int64_t column, std::int64_t row) const
{
    if (layer >= LayerCount) {
        return 0;
    }
    const MapLayer& map = m_layers[layer];
    // Checked against the layer's own size, since the maps may differ in size. In a map 257 wide,
    // column 3 of row 2 is index 2 * 257 + 3 = 517.
    if (column < 0 || row < 0 || column >= map.width || row >= map.height) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(row * map.width + column);
    return index < map.pixels.size() ? map.pixels[index] : 0;
}

// Layers without a resource are passed over, so a terrain with no maps at all answers true.
bool Terrain::allMapsLoaded() const
{
    for (const MapLayer& layer : m_layers) {
        if (layer.resource && !layer.resource->isLoaded()) {
            return false;
        }
    }
    return true;
}

void Terrain::readMaps()
{
    for (MapLayer& layer : m_layers) {
        if (layer.resource) {
            readMap(layer);
        }
    }
}

void Terrain::readMap(MapLayer& layer)
{
    // Emptied first, so that a map that cannot be read leaves an empty layer instead of old
    // pixels.
    layer.pixels.clear();
    layer.width = 0;
    layer.height = 0;
    const auto* file = dynamic_cast<const Core::FileBytesResource*>(layer.resource.get());
    const Core::RefPtr<Core::Buffer> bytes = file != nullptr ? file->buffer() : Core::RefPtr<Core::Buffer>();
    const Core::RefPtr<Surface> surface = m_device ? m_device->create<Surface>() : Core::RefPtr<Surface>();
    // A colour key of 0 turns keying off, which keeps every pixel's alpha as stored; the height
    // lives there. The surface is in system memory because it is only locked and copied.
    if (!bytes || !surface || !surface->loadFromMemory(m_device.get(), *bytes, 0, true)) {
        return;
    }
    const std::uint32_t width = surface->width();
    const std::uint32_t height = surface->height();
    // These two members are shared by the layers and overwritten by each decoded map, whereas
    // layer.width and layer.height are set only when pixels are copied.
    m_mapWidth = static_cast<std::int32_t>(width);
    m_mapHeight = static_cast<std::int32_t>(height);
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (!isFourBytesAPixel(surface->formatIndex()) || !surface->lock(nullptr, &bits, &pitch)) {
        return;
    }
    // The sign is tested before the cast, which would turn a negative pitch into a huge one. Rows
    // are copied singly because the pitch may include padding: 3 pixels need 12 bytes, but the
    // pitch may be 16.
    if (bits != nullptr && pitch >= 0 && static_cast<std::uint64_t>(pitch) >= std::uint64_t{width} * 4) {
        layer.width = static_cast<std::int32_t>(width);
        layer.height = static_cast<std::int32_t>(height);
        layer.pixels.resize(std::size_t{width} * height);
        const auto* source = static_cast<const unsigned char*>(bits);
        for (std::uint32_t row = 0; row < height; ++row) {
            std::memcpy(layer.pixels.data() + std::size_t{row} * width, source + std::size_t{row} * pitch,
                        std::size_t{width} * 4);
        }
    }
    surface->unlock();
}

// Both callers run readMaps() first, as the sectors are given this terrain to build from.
void Terrain::buildSectors()
{
    for (const Core::RefPtr<Sector>& sector : m_sectors) {
        sector->build(m_device.get(), this, m_baseUnit.get(), m_waterUnit.get(), m_grassUnit.get(),
                      m_visibilityList.get());
    }
}

void Terrain::updateReady()
{
    // Only the height map is required; empty blend or overlay layers do not hold readiness back.
    // Absent units are ignored, and the mesh units are not consulted.
    bool ready = !m_layers[HeightMap].pixels.empty();
    for (const Unit* unit : {m_baseUnit.get(), m_grassUnit.get(), m_waterUnit.get()}) {
        if (unit != nullptr && !materialLoaded(unit)) {
            ready = false;
        }
    }
    m_ready = ready;
}

void Terrain::applyPrimaryTexture()
{
    // The first sector decides for the whole grid. If it has no texture, one shared texture is
    // looked up in the base unit's own state set, then in its material's current state set, and
    // applied to all sectors. Otherwise each sector applies its own.
    if (!m_sectors.empty() && m_sectors.front()->texture() == nullptr) {
        if (!m_baseUnit || !materialLoaded(m_baseUnit.get()) || m_primarySampler == nullptr) {
            return;
        }
        Texture* texture = textureOf(m_baseUnit->stateSet()->find(m_primarySampler));
        if (texture == nullptr) {
            const MaterialData* data = MaterialDataManager::dataOf(*m_baseUnit->material());
            const StateSet* current = data != nullptr ? data->current() : nullptr;
            texture = current != nullptr ? textureOf(current->find(m_primarySampler)) : nullptr;
        }
        if (texture != nullptr) {
            // Held here: the sectors may hold the only other references.
            const Core::RefPtr<Texture> held(texture);
            applyTexture(texture);
        }
        return;
    }
    for (const Core::RefPtr<Sector>& sector : m_sectors) {
        const Core::RefPtr<Texture> own(sector->texture());
        sector->applyTexture(m_device.get(), own.get());
    }
}

void Terrain::onResourceLoaded(const Core::Message& message)
{
    // The cast relies on the connection being made for kLoadDoneId alone.
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    bool isMap = false;
    for (const MapLayer& layer : m_layers) {
        // Id and manager must both match, so equal ids from two managers are not confused.
        isMap = isMap || (layer.resource && layer.resource->id() == done.resourceId() &&
                          layer.resource->manager() == done.manager());
    }
    // Only the message that completes the set builds: with height and blend loaded but overlay
    // pending, nothing is read yet.
    const bool rebuilt = isMap && allMapsLoaded();
    if (rebuilt) {
        readMaps();
        buildSectors();
    }
    bool applied = false;
    for (const Unit* unit : {m_baseUnit.get(), m_grassUnit.get(), m_waterUnit.get()}) {
        const Material* material = unit != nullptr ? unit->material() : nullptr;
        if (material != nullptr && material->id() == done.resourceId() && material->manager() == done.manager()) {
            applyPrimaryTexture();
            applied = true;
            // One match is enough, so units sharing a material do not apply the texture twice.
            break;
        }
    }
    updateReady();
    // Materials that had loaded before the maps give their texture to the patches just built.
    if (rebuilt && !applied && m_ready) {
        applyPrimaryTexture();
    }
}

} // namespace Render
