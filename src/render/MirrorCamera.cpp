/*
 * Renders the scene's reflection by deriving a mirrored view and a clipped projection from the
 * view's camera. init() prepares the pass, its targets, the matrix parameters and the material,
 * whose own parameters are added at once or when its load is reported. After that, update()
 * recomputes the matrices and writes them into the parameters. The depth-stencil target and its
 * size are static state shared by the cameras, which is why the size can be announced before a
 * camera exists.
 */
#include "render/MirrorCamera.h"

#include "core/Hash.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/RenderTarget.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/TextureFormat.h"

#include <cmath>

namespace Render {

namespace {

// What the mirror cameras share: the depth-stencil target of their passes, made by the first
// camera's init and released with the last camera, and the device it was made on.
struct Shared {
    std::uint32_t liveCount = 0;
    Core::RefPtr<RenderTarget> depthStencil;
    Core::RefPtr<Device> device;
    // The size outlives the last camera, which releases only the target and the device; the next
    // camera's init() makes its target at this size.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Shared& shared()
{
    static Shared instance;
    return instance;
}

} // namespace

// Counted from construction, not from init(), so the destructor's decrement matches even for a
// camera that was never set up.
MirrorCamera::MirrorCamera() { ++shared().liveCount; }

MirrorCamera::~MirrorCamera()
{
    // The connection goes first, so that no load report reaches a camera whose members are already
    // released.
    m_loadConnection.reset();
    m_material.reset();
    m_viewProjectionParameter.reset();
    m_projectionParameter.reset();
    m_viewParameter.reset();
    m_parameterSet.reset();
    m_pass.reset();
    Shared& state = shared();
    if (--state.liveCount == 0) {
        state.depthStencil.reset();
        state.device.reset();
    }
    m_device.reset();
}

bool MirrorCamera::init(Context* context, Device* device)
{
    m_device = device;
    m_pass = context;
    // A given context wins over a new one. With neither a context nor a device, init() ends early,
    // and update() then only computes the matrices for the getters.
    if (!m_pass && device != nullptr) {
        m_pass = device->create<Context>();
    }
    if (!m_pass) {
        return true;
    }
    m_pass->init(device, Core::hashString(0, kContextMaterialName), kPassName, true);
    m_pass->setRenderTargetCount(1);
    if (device != nullptr) {
        const Core::RefPtr<RenderTarget> target = device->create<RenderTarget>(Core::hashString(0, kTargetName));
        m_pass->setRenderTarget(0, target.get());
    }

    Shared& state = shared();
    // Only a camera that finds no target makes one; later cameras share it. If no size was
    // announced yet it is made at 0 by 0, and the first setBackBufferSize() with another size
    // makes it again.
    if (!state.depthStencil && device != nullptr) {
        state.depthStencil = device->create<RenderTarget>();
        state.device = device;
        if (state.depthStencil) {
            state.depthStencil->create(kDepthStencilName, device, state.width, state.height, TextureFormat::kD24S8,
                                       false, 0);
        }
    }
    m_pass->setDepthStencil(state.depthStencil.get());

    m_parameterSet = m_pass->stateSet();
    // The parameters hold the shaders' register form of the matrices (their transposes).
    m_viewParameter = Core::makeRef<MatrixParameter>(kViewName, kit::transpose4(m_view));
    m_projectionParameter = Core::makeRef<MatrixParameter>(kProjectionName, kit::transpose4(m_projection));
    m_viewProjectionParameter = Core::makeRef<MatrixParameter>(kViewProjectionName, kit::transpose4(m_viewProjection));
    // The camera keeps references to these three, so update() sets their values without adding
    // them again.
    if (m_parameterSet) {
        m_parameterSet->add(m_viewParameter.get());
        m_parameterSet->add(m_projectionParameter.get());
        m_parameterSet->add(m_viewProjectionParameter.get());
    }

    if (device != nullptr) {
        m_material = device->create<Material>(Core::hashString(0, m_materialName));
    }
    if (m_material) {
        if (m_material->isLoaded()) {
            applyMaterial();
        } else {
            if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
                // Connected before the load is requested, so its report can't be missed. A
                // material that is already loaded takes the other branch, since no report needs to
                // be awaited.
                m_loadConnection =
                    queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &MirrorCamera::onResourceLoaded);
            }
            m_material->requestLoad();
        }
    }
    return true;
}

void MirrorCamera::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // Reports for other resources and failed loads are ignored. The connection stays after the
    // first success, so a later load of the same material applies its parameters again.
    if (m_material && done.loaded() && done.resourceId() == m_material->id()) {
        applyMaterial();
    }
}

void MirrorCamera::applyMaterial()
{
    if (!m_material || !m_parameterSet || !m_pass) {
        return;
    }
    MaterialData::addPassParameters(MaterialDataManager::dataOf(*m_material), m_pass->passName(), *m_parameterSet);
}

void MirrorCamera::update(const Camera& viewCamera)
{
    // Row-vector matrices: the mirrored view applies the reflection first, then the view, then
    // turns view y over (the reflection swapped the handedness).
    const kit::Matrix4 flip{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    m_view = kit::multiply4(kit::multiply4(reflection(m_plane), viewCamera.view), flip);
    if (m_viewParameter) {
        m_viewParameter->setValue(kit::transpose4(m_view));
    }

    // Started afresh from the view's camera each time, because clipObliquely() changes it in
    // place; last frame's result would be clipped twice.
    m_projection = viewCamera.projection;
    clipObliquely(m_view, m_plane, m_projection);
    if (m_projectionParameter) {
        m_projectionParameter->setValue(kit::transpose4(m_projection));
    }

    // Multiplied only after the clipping, so that the combined matrix matches the separate
    // projection.
    m_viewProjection = kit::multiply4(m_view, m_projection);
    if (m_viewProjectionParameter) {
        m_viewProjectionParameter->setValue(kit::transpose4(m_viewProjection));
    }
}

// For a unit normal this is p - 2(n·p + d)n. With the plane y = 2, given as (0, 1, 0, -2), k is 2
// and the last row's y is 4, so a point at y = 5 goes to -5 + 4 = -1, as far below the plane as it
// was above.
kit::Matrix4 MirrorCamera::reflection(const Vector4& plane)
{
    const float a = plane.x;
    const float b = plane.y;
    const float c = plane.z;
    const float k = -plane.w * (a * a + b * b + c * c);
    // Each row is a column of the column-vector form; the last one moves the mirrored point.
    return kit::Matrix4{1.0f - 2.0f * a * a, -2.0f * a * b,       -2.0f * a * c,       0.0f,
                        -2.0f * a * b,       1.0f - 2.0f * b * b, -2.0f * b * c,       0.0f,
                        -2.0f * a * c,       -2.0f * b * c,       1.0f - 2.0f * c * c, 0.0f,
                        2.0f * a * k,        2.0f * b * k,        2.0f * c * k,        1.0f};
}

void MirrorCamera::clipObliquely(const kit::Matrix4& view, Vector4& plane, kit::Matrix4& projection)
{
    const kit::Matrix4 viewProjection = kit::multiply4(view, projection);

    const float normalLength = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    // A zero normal gives scale 0 and so an all-zero plane; c[3] below is then 0 and the
    // projection stays as it was.
    const float scale = normalLength != 0.0f ? 1.0f / normalLength : 0.0f;
    plane = Vector4{plane.x * scale, plane.y * scale, plane.z * scale, plane.w * scale};

    // A point p goes to clip space as q = p × M, so the plane there is M⁻¹ applied to the plane
    // as a column. A singular M leaves the inverse zero: no plane, nothing to clip.
    kit::Matrix4 inverse{};
    kit::invert4(viewProjection, inverse, kInverseTolerance);
    const float p[4] = {plane.x, plane.y, plane.z, plane.w};
    float c[4];
    for (int row = 0; row < 4; ++row) {
        c[row] = inverse[row * 4] * p[0] + inverse[row * 4 + 1] * p[1] + inverse[row * 4 + 2] * p[2] +
                 inverse[row * 4 + 3] * p[3];
    }
    if (c[3] == 0.0f) {
        return;
    }
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    const float inverseLength = length != 0.0f ? 1.0f / length : 0.0f;
    for (float& component : c) {
        component *= inverseLength;
    }
    // c[3] is the plane's value at the clip-space point (0, 0, 0, 1). When it is positive, clip z
    // becomes w - c·q instead of c·q: with c[3] = 0.25 that point gets z = 0.75. For a clip range
    // of 0 to w both forms keep the same points, those with c·q between 0 and w, but here the
    // plane lies at depth 1 instead of 0.
    if (c[3] > 0.0f) {
        c[0] = -c[0];
        c[1] = -c[1];
        c[2] = -c[2];
        c[3] = 1.0f - c[3];
    }

    // Clip z of the new projection is c · q: the z column of the row-vector form is c.
    kit::Matrix4 clip = kit::identity4();
    // Fills elements 2, 6, 10 and 14 only. Clip x, y and w pass through unchanged, so points keep
    // their place on the screen and just their depth differs.
    for (int row = 0; row < 4; ++row) {
        clip[row * 4 + 2] = c[row];
    }
    projection = kit::multiply4(projection, clip);
}

void MirrorCamera::setBackBufferSize(std::uint32_t width, std::uint32_t height)
{
    Shared& state = shared();
    if (width == state.width && height == state.height) {
        return;
    }
    state.width = width;
    state.height = height;
    // The existing target object is created again in place, so it needs no new setDepthStencil()
    // on the passes. Without a target the size is just kept for init().
    if (state.depthStencil) {
        state.depthStencil->create(kDepthStencilName, state.device.get(), width, height, TextureFormat::kD24S8, false,
                                   0);
    }
}

std::uint32_t MirrorCamera::backBufferWidth() { return shared().width; }

std::uint32_t MirrorCamera::backBufferHeight() { return shared().height; }

// The cameras' shared reference goes with the last of them; a caller that needs the target longer
// must hold its own.
RenderTarget* MirrorCamera::sharedDepthStencil() { return shared().depthStencil.get(); }

std::uint32_t MirrorCamera::liveCount() { return shared().liveCount; }

} // namespace Render
