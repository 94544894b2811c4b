#pragma once
#include "client/View/Helper/ObjectShader.h"
#include "platform/animation/Transform.h"
#include "platform/animation/Vector4.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Building;
} // namespace Database

namespace Render {
class IndexBuffer;
class VertexBuffer;
} // namespace Render

namespace Client {

class ClientData;

// The town view's minimap: layer 0 holds the terrain and the street lines seen from straight
// above, layer 1 adds a coloured quad per building on top of it; the HUD shows layer 1's target.
// Main thread only.
class Minimap : public ObjectShader {
public:
    static constexpr const char* kPassName = "minimap";
    static constexpr std::uint32_t kLayerCount = 2;
    static constexpr std::uint32_t kTerrainTarget = 0x4F643CF4u;
    static constexpr std::uint32_t kBuildingsTarget = 0x4F7A4145u;
    static constexpr std::uint32_t kQuadMaterial = 0xA257B09Bu;
    static constexpr std::uint32_t kClearColour = 0xFFFFFFFFu;
    static constexpr std::uint32_t kBuildingsLayer = 1;
    static constexpr const char* kBuildingsMaterial = "/materials/!line_vcolor.mat";
    static constexpr const char* kBuildingsBufferName = "MinimapBuildingsQuadUnit";
    // The building vertex buffer holds at least this many vertices and grows in steps of
    // kCapacityStep; it never shrinks.
    static constexpr std::uint32_t kLeastCapacity = 4096;
    static constexpr std::uint32_t kCapacityStep = 256;
    // Position (three floats) and colour.
    static constexpr std::uint32_t kVertexBytes = 16;
    // The camera looks down from this height to kTargetHeight; near and far planes of its box.
    static constexpr float kEyeHeight = 50.0f;
    static constexpr float kTargetHeight = -5.0f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 55.0f;

    // One building quad: the corners' world x and z, and its colour as A8R8G8B8.
    struct BuildingEntry {
        Core::RefPtr<Database::Building> record;
        std::uint32_t colour = 0;
        std::array<float, 4> x{};
        std::array<float, 4> z{};
    };

    Minimap();
    ~Minimap() override;

    // Sets up the two layers on the client's device and the camera over the town frame's centre,
    // its up the frame's z axis, seeing width × height world units.
    virtual void init(ClientData* client, const anim::Transform& townFrame, float width, float height);
    // Rebuilds the building quads when they changed; once everything the minimap draws with has
    // loaded, hands the camera's matrices to the pass and draws the next dirty layer.
    void render() override;

    // The record's quad with the colour (r, g, b, a from 0 to 1) over the corners' x and z, in
    // place of the record's former quad.
    void addBuilding(const std::array<float, 4>& colour, const std::array<anim::Vector4, 4>& corners,
                     Database::Building* record);
    void removeBuilding(const Database::Building* record);
    // Empties every layer (the building quads return to layer 1) and forgets every building.
    void clearBuildings();

    const std::vector<BuildingEntry>& buildings() const { return m_buildings; }
    bool buildingsDirty() const { return m_buildingsDirty; }
    // In vertices.
    std::uint32_t quadCapacity() const { return m_quadCapacity; }
    Render::Unit* buildingsUnit() const { return m_buildingsUnit.get(); }

private:
    void rebuildQuads();
    void markBuildingsChanged();
    // The quad, its material and shader and parameters, the pass's parameters and the building
    // buffers are all loaded.
    bool isLoaded() const;

    bool m_buildingsDirty = true;
    std::uint32_t m_quadCapacity = 0;
    std::vector<BuildingEntry> m_buildings;
    Core::RefPtr<Render::Unit> m_buildingsUnit;
    Core::RefPtr<Render::VertexBuffer> m_quadVertices;
    Core::RefPtr<Render::IndexBuffer> m_quadIndices;
};

} // namespace Client
