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

// The camera of the reflection pass, mirrored at the water plane. It owns the pass "reflection"
// (drawn into "/rendertarget/mirror.rt") with its view, projection and view-projection
// parameters and recomputes them each frame from the view's camera. Every mirror pass shares one
// depth-stencil target, "!UserRTDepthStencil", of the size last announced; it lives while some
// mirror camera does. Main thread only.
class MirrorCamera : public Core::ReferencedObject {
public:
    static constexpr const char* kPassName = "reflection";
    static constexpr const char* kContextMaterialName = "mirror_default";
    static constexpr const char* kTargetName = "/rendertarget/mirror.rt";
    static constexpr const char* kDepthStencilName = "!UserRTDepthStencil";
    static constexpr const char* kMaterialName = "/materials/mirror.mat";
    static constexpr const char* kViewName = "g_View";
    static constexpr const char* kProjectionName = "g_Projection";
    static constexpr const char* kViewProjectionName = "g_ViewProjection";
    // Matrix inversions below this determinant count as singular.
    static constexpr float kInverseTolerance = Camera::kInverseTolerance;

    // The mirror plane is y = 0.
    MirrorCamera();
    ~MirrorCamera() override;

    // Sets up the pass (the given one, else a new one made through the device), its target, the
    // shared depth-stencil target, the matrix parameters and the material. Always true.
    bool init(Context* context, Device* device);
    // Mirrors the view camera's view at the plane and clips its projection at the plane; sets
    // the pass's matrix parameters. The plane is normalised on the way.
    void update(const Camera& viewCamera);

    // (a, b, c, d) of a·x + b·y + c·z + d = 0.
    const Vector4& plane() const { return m_plane; }
    void setPlane(const Vector4& plane) { m_plane = plane; }

    const kit::Matrix4& viewMatrix() const { return m_view; }
    const kit::Matrix4& projectionMatrix() const { return m_projection; }
    const kit::Matrix4& viewProjectionMatrix() const { return m_viewProjection; }
    Context* pass() const { return m_pass.get(); }
    Material* material() const { return m_material.get(); }

    // The reflection at the plane (its normal need not be of unit length, then it scales).
    static kit::Matrix4 reflection(const Vector4& plane);
    // Turns the projection into one whose clip z is the signed distance to the plane, as seen
    // through the view. The plane is divided by the length of its normal in place. When the
    // plane in clip space has w = 0 (or the view-projection is singular) the projection stays.
    static void clipObliquely(const kit::Matrix4& view, Vector4& plane, kit::Matrix4& projection);

    // The size of the shared depth-stencil target: kept, and the target made again at that size
    // when it exists and the size changed.
    static void setBackBufferSize(std::uint32_t width, std::uint32_t height);
    static std::uint32_t backBufferWidth();
    static std::uint32_t backBufferHeight();
    // The shared depth-stencil target, or null while no mirror camera has made it. No reference
    // is added.
    static RenderTarget* sharedDepthStencil();
    // The mirror cameras alive.
    static std::uint32_t liveCount();

private:
    void onResourceLoaded(const Core::Message& message);
    // Adds the material's parameters for the pass to the pass's parameter set.
    void applyMaterial();

    Core::RefPtr<Context> m_pass;
    Core::RefPtr<StateSet> m_parameterSet;
    Core::RefPtr<MatrixParameter> m_viewParameter;
    Core::RefPtr<MatrixParameter> m_projectionParameter;
    Core::RefPtr<MatrixParameter> m_viewProjectionParameter;
    Vector4 m_plane{0.0f, 1.0f, 0.0f, 0.0f};
    kit::Matrix4 m_view = kit::identity4();
    kit::Matrix4 m_projection = kit::identity4();
    kit::Matrix4 m_viewProjection = kit::identity4();
    Core::RefPtr<Device> m_device;
    Core::RefPtr<Material> m_material;
    const char* m_materialName = kMaterialName;
    Core::MessageQueue::ConnectionRef m_loadConnection;
};

} // namespace Render
