#pragma once
// The expedition map of the southern sea, drawn off screen: a dark picture of W × H map units
// (seen straight from above, the map's y axis running along −z) into which every explored point
// carves a lighter circle. The screens show its one layer as "img://3d/mediterranean".
// Main thread only.

#include "client/View/Helper/ObjectShader.h"
#include "core/RefPtr.h"

#include <cstdint>

namespace Render {
class Texture;
class Unit;
} // namespace Render

namespace Client {

class ClientData;

class MediterraneanMap : public ObjectShader {
public:
    static constexpr const char* kPassName = "MediterraneanMap";
    static constexpr std::uint32_t kQuadMaterial = 0xA929B56Fu;
    // The one layer's render target.
    static constexpr std::uint32_t kMapTarget = 0xE23E8AC8u;
    // Alpha, red, green, blue.
    static constexpr std::uint32_t kClearColour = 0x80202020u;
    static constexpr const char* kCarveAsset = "circlecarveout";
    // The size of the picture the screens show.
    static constexpr std::uint32_t kPictureWidth = 537;
    static constexpr std::uint32_t kPictureHeight = 251;
    static constexpr float kEyeHeight = 50.0f;
    static constexpr float kTargetHeight = -1.0f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 51.0f;

    MediterraneanMap();
    ~MediterraneanMap() override;

    // Lets go of the carve material, then of the layer.
    void release() override;
    // Once the pass and the camera exist and the pass's parameters are ready, hands the camera's
    // matrices to the pass and draws the layer when it changed.
    void render() override;

    // Sets the layer up on the client's device, the camera over the whole map of width × height
    // units, and the carve material from the asset "circlecarveout" (none without the asset, its
    // mesh or its material: carving then does nothing).
    virtual void setup(ClientData* client, float width, float height);
    // Reveals a circle of the size around the map point (x, y).
    void carveCircle(float x, float y, float width, float height);

    // The texture of the layer's target; none before setup or without a device.
    Render::Texture* texture() const;
    Render::Unit* carveMaterial() const { return m_carve.get(); }
    float width() const { return m_width; }
    float height() const { return m_height; }

private:
    Core::RefPtr<Render::Unit> m_carve;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

} // namespace Client
