#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Camera.h"

#include <cstdint>

namespace Core {
class Message;
} // namespace Core

namespace Render {

class Context;
class Device;
class Material;
class MatrixParameter;
class RenderTarget;
class StateSet;
class Texture;

// The camera of the shadow-map pass "shadow": an orthographic light camera that looks straight
// down over the view camera's ground and shears the world along the light direction. It owns the
// pass with its depth target (whose texture the views sample), a colour target of the depth
// target's size and the pass's "g_ViewProjection", "g_View" and "g_Projection" parameters, and
// places the light camera every frame: fitted to what the view camera looks at (placement 0) or
// following it at a fixed distance (placement 1). A device without shadow maps leaves it
// disabled. Main thread only.
//
// Matrices are row-vector (p' = p × M). Where a product is written with column vectors (A · B),
// ours is the reverse product of the transposes (B′ × A′); the shear S and the texture matrix T
// below appear transposed for that reason.
class ShadowCamera : public Core::ReferencedObject {
public:
    static constexpr const char* kPassName = "shadow";
    static constexpr const char* kContextMaterialName = "context";
    static constexpr const char* kMaterialName = "/materials/shadow.mat";
    static constexpr const char* kDepthTargetName = "/rendertarget/shadowds.rt";
    static constexpr const char* kAtiDepthTargetName = "/rendertarget/shadowds.ati.rt";
    static constexpr const char* kColourTargetName = "!RenderTarget";
    static constexpr const char* kViewProjectionName = "g_ViewProjection";
    static constexpr const char* kViewName = "g_View";
    static constexpr const char* kProjectionName = "g_Projection";
    static constexpr std::uint32_t kClearColour = 0xFFFFFFFFu;
    // The followed placement's distance ahead of the view camera and its window.
    static constexpr float kFollowDistance = 150.0f;
    static constexpr float kFollowWidth = 315.0f;
    static constexpr float kFollowHeight = 300.0f;

    enum Placement : std::uint32_t { FitToView = 0, FollowView = 1 };

    ShadowCamera();
    ~ShadowCamera() override;

    // Sets up the pass (the given one, else a new one made through the device), the light camera,
    // the parameters, the material and the targets. False, and nothing done, when the device has
    // no shadow maps.
    bool init(Camera* viewCamera, Device* device, Context* context);
    // Placement 0: the light camera's window covers what the view camera looks at.
    void fitToView();
    // Placement 1: a fixed window ahead of the view camera, with a perspective division along
    // the light's depth; only "g_ViewProjection" changes.
    void followView();
    // The texture matrix T applied after the shadow view-projection: clip x, y in −1 … 1 to
    // texture u in 0 … 1 and v in 1 … 0, depth plus the depth offset.
    kit::Matrix4 shadowMatrix() const;

    bool isEnabled() const { return m_enabled; }
    Context* pass() const { return m_pass.get(); }
    Camera* viewCamera() const { return m_viewCamera.get(); }
    Camera* lightCamera() const { return m_lightCamera.get(); }
    Material* material() const { return m_material.get(); }
    RenderTarget* depthTarget() const { return m_depthTarget.get(); }
    Texture* depthTexture() const { return m_depthTexture.get(); }
    const kit::Matrix4& shadowViewProjection() const { return m_shadowViewProjection; }
    const kit::Matrix4& shadowView() const { return m_shadowView; }
    const kit::Matrix4& shadowProjection() const { return m_shadowProjection; }
    const kit::Matrix4& lightViewProjection() const { return m_lightViewProjection; }
    std::uint32_t colourFormat() const { return m_colourFormat; }
    std::uint32_t colourWidth() const { return m_colourWidth; }
    std::uint32_t colourHeight() const { return m_colourHeight; }
    const char* depthTargetName() const { return m_depthTargetName; }
    float depthOffset() const { return m_depthOffset; }
    void setDepthOffset(float offset) { m_depthOffset = offset; }
    const Vector4& lightDirection() const { return m_lightDirection; }
    // Callers give a direction with a non-zero y: the shear divides by it.
    void setLightDirection(const Vector4& direction) { m_lightDirection = direction; }
    std::uint32_t placement() const { return m_placement; }
    void setPlacement(std::uint32_t placement) { m_placement = placement; }

    // The shear that moves a point at height y by (L.x·y, L.z·y) in x and z, with L the light
    // direction scaled to |L.y| = 1 (row-vector form).
    static kit::Matrix4 shear(const Vector4& lightDirection);

private:
    // The view camera's forward direction along the ground, unit length. Looking straight down
    // it has none: then the camera's up vector along the ground serves (else +z), so that the
    // light camera keeps a proper up vector.
    Vector4 groundForward() const;
    // Places the light camera's window over the view (bounds and eye; matrices not yet).
    void fit();
    // Makes the colour target again when the depth target's size changed; false while that
    // size is zero.
    bool refreshColourTarget();
    void applyMaterial();
    void onResourceLoaded(const Core::Message& message);
    void setParameter(MatrixParameter* parameter, const kit::Matrix4& value);

    Core::RefPtr<Context> m_pass;
    Core::RefPtr<StateSet> m_parameterSet;
    Core::RefPtr<Camera> m_viewCamera;
    Core::RefPtr<Camera> m_lightCamera;
    Core::RefPtr<MatrixParameter> m_viewProjectionParameter;
    Core::RefPtr<MatrixParameter> m_viewParameter;
    Core::RefPtr<MatrixParameter> m_projectionParameter;
    kit::Matrix4 m_shadowViewProjection = kit::identity4();
    kit::Matrix4 m_shadowView = kit::identity4();
    kit::Matrix4 m_shadowProjection = kit::identity4();
    kit::Matrix4 m_lightViewProjection = kit::identity4();
    Core::RefPtr<RenderTarget> m_depthTarget;
    Core::RefPtr<Texture> m_depthTexture;
    float m_depthOffset = -0.0f;
    bool m_enabled = false;
    std::uint32_t m_colourFormat = 4;
    std::uint32_t m_colourWidth = 0;
    std::uint32_t m_colourHeight = 0;
    Core::RefPtr<Device> m_device;
    Core::MessageQueue::ConnectionRef m_reloadConnection;
    Core::RefPtr<Material> m_material;
    const char* m_materialName = kMaterialName;
    const char* m_depthTargetName = kDepthTargetName;
    Vector4 m_lightDirection{-1.0f, -1.0f, 1.0f, 0.0f};
    float m_topHeight = 56.0f;
    float m_groundHeight = -10.0f;
    float m_largestRadius = 550.0f;
    float m_smallestRadius = 50.0f;
    std::uint32_t m_placement = FitToView;
};

} // namespace Render
