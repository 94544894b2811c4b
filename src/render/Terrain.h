#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Patch.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Core {
class Message;
class ResourceBase;
} // namespace Core

namespace Visibility {
class List;
class State;
} // namespace Visibility

namespace Render {

class Batch;
class Device;
class Sector;
class Texture;
class Unit;

// What a terrain asset hands the terrain to load from.
struct TerrainDescription {
    std::array<float, 4> scale{};
    std::array<float, 4> position{};
    // File-tree keys of the image files; 0 when absent.
    std::uint32_t heightMap = 0;
    std::uint32_t blendMap = 0;
    std::uint32_t overlayMap = 0;
    // In map pixels.
    std::int32_t sectorSize = 256;
    std::int32_t sectorsAcross = 1;
    std::int32_t sectorsDown = 1;
    float waterDepth = 256.0f;
    Core::RefPtr<Unit> baseUnit;
    Core::RefPtr<Unit> grassUnit;
    Core::RefPtr<Unit> waterUnit;
    std::vector<Core::RefPtr<Unit>> meshUnits;
    // Interned: the texture parameter that carries a sector's texture.
    const char* primarySampler = nullptr;
    // Row-major, one per sector; empty: no sector has a texture of its own.
    std::vector<std::uint32_t> sectorTextures;
    // The i-th for a patch's i-th unit.
    std::vector<std::uint32_t> passMasks;
};

// A height-mapped ground surface laid out as a grid of square sectors. Its shape and look come
// from three image maps: the height map (the height in each pixel's alpha byte), the blend map
// and the overlay map. It culls its patches with its own visibility list and submits their
// units to the batches it is given. Made through the device (type "Render::Terrain"). Main
// thread only.
class Terrain : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Terrain";
    enum Layer : std::uint32_t { HeightMap = 0, BlendMap = 1, OverlayMap = 2, LayerCount = 3 };

    // The device factory's creator: a new empty terrain.
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);
    // The visibility group of terrain patches, shared with the views.
    static const std::uint32_t* visibilityGroup();

    Terrain();
    ~Terrain() override;

    // Takes the description, makes the sectors and builds them once the maps are loaded. Answers 1.
    virtual bool load(Device* device, const TerrainDescription& description);
    // Nothing depends on the time yet.
    virtual void setTime(float) {}
    // The height map has pixels and every present unit's material is loaded.
    virtual bool isReady() const { return m_ready; }
    // Culls the patches and submits the units of those found; the number of patches submitted.
    virtual std::uint32_t cull(std::span<Batch* const> batches);
    virtual std::int32_t sectorsAcross() const { return m_sectorsAcross; }
    virtual std::int32_t sectorsDown() const;
    // None outside the grid.
    virtual Sector* sector(std::int32_t column, std::int32_t row) const;
    virtual std::int32_t mapWidth() const { return m_mapWidth; }
    // Height-map pixels ÷ map width.
    virtual std::int32_t mapHeight() const;
    virtual float defaultHeight() const { return 0.0f; }
    virtual float maximumHeight() const { return 255.0f * m_scale[1]; }
    virtual float waterDepth() const { return m_waterDepth; }
    virtual const float* scale() const { return m_scale.data(); }
    virtual const float* position() const { return m_position.data(); }
    // Every sector applies the texture.
    virtual void applyTexture(Texture* texture);
    virtual void setCullMatrixA(const kit::Matrix4& matrix);
    virtual void setCullMatrixB(const kit::Matrix4& matrix);
    // The height-map height at a world point; the default height off the map.
    virtual float heightAt(float x, float z) const;
    // None past the list.
    virtual Unit* meshUnit(std::uint32_t index) const;
    virtual std::uint32_t meshUnitCount() const { return static_cast<std::uint32_t>(m_meshUnits.size()); }
    // The layer's pixels, row by row; empty past the layers.
    virtual const std::vector<std::uint32_t>& mapPixels(std::uint32_t layer) const;

    // The layer's pixel at the map position; 0 outside the layer's map and past the layers.
    std::uint32_t mapPixel(std::uint32_t layer, std::int64_t column, std::int64_t row) const;
    bool hasMapPixels(std::uint32_t layer) const { return layer < LayerCount && !m_layers[layer].pixels.empty(); }
    const std::vector<std::uint32_t>& passMasks() const { return m_passMasks; }
    std::uint32_t sectorCount() const { return static_cast<std::uint32_t>(m_sectors.size()); }
    Visibility::List* visibilityList() const { return m_visibilityList.get(); }
    Visibility::State* cullState() const { return m_cullState.get(); }

private:
    struct MapLayer {
        Core::RefPtr<Core::ResourceBase> resource;
        std::vector<std::uint32_t> pixels;
        // The size of this layer's own map, so that no layer is read past its pixels.
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    bool allMapsLoaded() const;
    void readMaps();
    void readMap(MapLayer& layer);
    void buildSectors();
    void updateReady();
    void applyPrimaryTexture();
    void onResourceLoaded(const Core::Message& message);

    std::array<MapLayer, LayerCount> m_layers;
    Core::MessageQueue::ConnectionRef m_loadConnection;
    std::int32_t m_sectorsAcross = 0;
    std::int32_t m_sectorsDown = 0;
    std::int32_t m_mapWidth = 0;
    std::int32_t m_mapHeight = 0;
    std::int32_t m_sectorSize = 0;
    std::vector<Core::RefPtr<Sector>> m_sectors;
    std::array<float, 4> m_scale{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> m_position{};
    float m_waterDepth = 0.0f;
    bool m_ready = false;
    Core::RefPtr<Device> m_device;
    Core::RefPtr<Unit> m_baseUnit;
    Core::RefPtr<Unit> m_waterUnit;
    Core::RefPtr<Unit> m_grassUnit;
    std::vector<Core::RefPtr<Unit>> m_meshUnits;
    const char* m_primarySampler = nullptr;
    std::vector<std::uint32_t> m_passMasks;
    Core::RefPtr<Visibility::List> m_visibilityList;
    Core::RefPtr<Visibility::State> m_cullState;
};

} // namespace Render
