#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"

#include <cstdint>

namespace Components {
class Asset;
}

namespace Render {
class MatrixParameter;
class Unit;
struct Vector4;
} // namespace Render

namespace Client {

class ClientData;

// The water of the sea battle: one unit drawing a flat 33 × 33 grid over −1 … 1 whose shader
// scales it into an open sea ("g_Scale") and places it ("g_World"). The grid follows the
// camera's target point, so the water never ends. The unit's material is the battle map asset's
// "water" material; without one there is no unit and no water.
class SeaTerrain : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kMeshName = "SeaTerrain";
    static constexpr const char* kWaterSection = "water";
    static constexpr std::uint32_t kGridSide = 33;
    static constexpr std::uint32_t kGridVertices = kGridSide * kGridSide;
    // The vertex buffer holds room for more vertices than the grid writes; the draw declares them.
    static constexpr std::uint32_t kVertexCapacity = 4096;
    static constexpr std::uint32_t kCells = kGridSide - 1;
    static constexpr std::uint32_t kIndexCount = kCells * kCells * 6;
    static constexpr std::uint32_t kVertexBytes = 32;
    // The normal's w, which the water shader reads.
    static constexpr float kNormalW = -50.0f;

    SeaTerrain();
    ~SeaTerrain() override;
    SeaTerrain(const SeaTerrain&) = delete;
    SeaTerrain& operator=(const SeaTerrain&) = delete;

    // Builds the water from the battle map asset's terrain materials; replaces what an earlier
    // call built.
    void init(Components::Asset* asset, ClientData* client);
    // Moves the water under the point (its height ignored).
    void update(const Render::Vector4& point);

    Render::Unit* unit() const { return m_unit.get(); }
    // Row-vector form (the translation in the last row); the parameter holds it in the shaders'
    // register form.
    const kit::Matrix4& world() const { return m_world; }
    Render::MatrixParameter* worldParameter() const { return m_worldParameter.get(); }

private:
    ClientData* m_client = nullptr;
    Core::RefPtr<Render::Unit> m_unit;
    kit::Matrix4 m_world;
    Core::RefPtr<Render::MatrixParameter> m_worldParameter;
};

} // namespace Client
