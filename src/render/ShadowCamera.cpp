/*
 * Drives the shadow pass from a light camera that stands above the ground near the view camera.
 * init sets up the pass, its parameters and targets, and sets m_enabled last; both placements test
 * that flag. fitToView or followView then moves the light camera, combines the shear with its
 * matrices and writes the products to the parameter objects. Both overwrite
 * m_shadowViewProjection, so shadowMatrix answers for the placement that ran last. Material
 * parameters come separately, at init or by message after a load.
 */
#include "render/ShadowCamera.h"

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
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/TimeParameter.h"

#include <cmath>

namespace Render {

namespace {

// Unit length over x, y and z (w scaled alike); a zero vector stays zero.
Vector4 normalised(const Vector4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return v;
    }
    const float s = 1.0f / length;
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

// Dropping y before the scaling gives a steep view full length on the ground: (0.6, -0.8, 0)
// becomes (1, 0, 0). A vertical direction comes out as zero, which the callers test with isZero3.
Vector4 alongGround(const Vector4& v) { return normalised({v.x, 0.0f, v.z, v.w}); }

bool isZero3(const Vector4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

} // namespace

ShadowCamera::ShadowCamera() = default;

ShadowCamera::~ShadowCamera() = default;

bool ShadowCamera::init(Camera* viewCamera, Device* device, Context* context)
{
    if (device == nullptr || device->checkCapability(Device::kCapabilityShadowMaps, 0, 0) == 0) {
        return false;
    }
    m_viewCamera = viewCamera;
    m_device = device;
    m_pass = context;
    if (!m_pass) {
        m_pass = device->create<Context>();
    }
    if (!m_pass) {
        return false;
    }
    m_pass->init(device, Core::hashString(0, kContextMaterialName), kPassName, true);
    m_parameterSet = m_pass->stateSet();

    m_lightCamera = Core::makeRef<Camera>();
    Camera& light = *m_lightCamera;
    light.position = {0.0f, m_topHeight, 0.0f, 1.0f};
    light.target = {0.0f, m_groundHeight, 0.0f, 1.0f};
    if (m_viewCamera) {
        const Vector4 forward = m_viewCamera->getViewDirection();
        // The light camera looks along y, so an up vector along y would leave its sideways axis
        // undefined. A tilted forward will do; a vertical one is replaced.
        light.up = isZero3(alongGround(forward)) ? groundForward() : forward;
    }
    light.orthoLeft = -100.0f;
    light.orthoRight = 100.0f;
    light.orthoTop = 100.0f;
    light.orthoBottom = -100.0f;
    light.orthoNear = 1.0f;
    // The depth range is the drop from top to ground, 56 - (-10) = 66 with the default heights.
    // followView also uses this near and far for its perspective.
    light.orthoFar = m_topHeight - m_groundHeight;
    light.mode = 1;
    light.applyMode();
    light.updateView();
    light.updateViewProjection();

    m_lightViewProjection = kit::identity4();
    // The parameters hold the shaders' register form of the matrices (their transposes).
    m_viewProjectionParameter =
        Core::makeRef<MatrixParameter>(kViewProjectionName, kit::transpose4(m_shadowViewProjection));
    m_viewParameter = Core::makeRef<MatrixParameter>(kViewName, kit::transpose4(m_shadowView));
    m_projectionParameter = Core::makeRef<MatrixParameter>(kProjectionName, kit::transpose4(m_shadowProjection));
    if (m_parameterSet) {
        m_parameterSet->add(m_viewProjectionParameter.get());
        m_parameterSet->add(m_viewParameter.get());
        m_parameterSet->add(m_projectionParameter.get());
        m_parameterSet->add(Core::makeRef<TimeParameter>(device, 1.0f).get());
    }

    // Every load of the material (also a reload) brings its parameters to the pass.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_reloadConnection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &ShadowCamera::onResourceLoaded);
    }
    // The load is requested after the connection is made, so the message that ends it finds its
    // receiver. A material already loaded has its parameters taken at once.
    m_material = device->create<Material>(Core::hashString(0, m_materialName));
    if (m_material) {
        if (m_material->isLoaded()) {
            applyMaterial();
        } else {
            m_material->requestLoad();
        }
    }

    m_depthTargetName =
        device->checkCapability(Device::kCapabilityDf16Depth, 0, 0) != 0 ? kAtiDepthTargetName : kDepthTargetName;
    m_depthTarget = device->create<RenderTarget>(Core::hashString(0, m_depthTargetName));
    // The format must be settled before refreshColourTarget runs, which creates the colour target
    // with it.
    m_colourFormat = device->checkCapability(Device::kCapabilityNullColour, 0, 0) != 0 ? TextureFormat::kNullRow
                                                                                      : TextureFormat::kR5G6B5;
    m_pass->setClearValues(kClearColour, 1.0f, 0);
    m_pass->setRenderTargetCount(1);
    m_pass->setDepthStencil(m_depthTarget.get());

    if (m_depthTarget) {
        Texture* texture = m_depthTarget->texture();
        if (texture != nullptr && texture->isLoaded()) {
            refreshColourTarget();
        }
        m_depthTexture = texture;
    }
    m_enabled = true;
    return true;
}

void ShadowCamera::onResourceLoaded(const Core::Message& message)
{
    // The cast relies on this handler being connected to kLoadDoneId alone; the id check then
    // picks out the shadow material's own load.
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    if (m_material && done.loaded() && done.resourceId() == Core::hashString(0, m_materialName)) {
        applyMaterial();
    }
}

void ShadowCamera::applyMaterial()
{
    if (!m_material || !m_parameterSet || !m_pass) {
        return;
    }
    MaterialData::addPassParameters(MaterialDataManager::dataOf(*m_material), m_pass->passName(), *m_parameterSet);
}

bool ShadowCamera::refreshColourTarget()
{
    const std::uint32_t width = m_depthTarget ? m_depthTarget->width() : 0;
    const std::uint32_t height = m_depthTarget ? m_depthTarget->height() : 0;
    if (width != m_colourWidth || height != m_colourHeight) {
        m_colourWidth = width;
        m_colourHeight = height;
        // A failed target leaves the previous one in the pass.
        const Core::RefPtr<RenderTarget> target = m_device ? m_device->create<RenderTarget>() : nullptr;
        if (target && target->create(kColourTargetName, m_device.get(), width, height, m_colourFormat, false, 0)) {
            m_pass->setRenderTarget(0, target.get());
        }
    }
    return m_colourWidth != 0 && m_colourHeight != 0;
}

Vector4 ShadowCamera::groundForward() const
{
    if (!m_viewCamera) {
        return {};
    }
    const Vector4 forward = alongGround(m_viewCamera->getViewDirection());
    if (!isZero3(forward)) {
        return forward;
    }
    const Vector4 up = alongGround(m_viewCamera->up);
    return isZero3(up) ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : up;
}

// Derives the window's half size r from the camera's distance h to the ground plane and the
// steepness of the view. With the camera at y = 90 and the ground at -10, h is 100; a view
// direction with y = -0.5 gives k = 0.5 and r = 100 * cos(0.5) / sin(0.5), about 183, so the
// window is about 366 wide.
void ShadowCamera::fit()
{
    const Vector4& p = m_viewCamera->position;
    const Vector4 f = normalised(m_viewCamera->getViewDirection());
    Vector4 g{0.0f, m_groundHeight - p.y, 0.0f, 0.0f};
    const float h = std::sqrt(g.y * g.y);
    if (h != 0.0f) {
        g = normalised(g);
    }
    // The cosine between straight down and the view direction, taken itself as an angle.
    const float k = g.x * f.x + g.y * f.y + g.z * f.z;
    const float sine = std::sin(k);
    // A level view, or a camera at ground height, makes sine zero and takes the largest radius. A
    // view away from the ground makes r negative, which the lower limit lifts to m_smallestRadius.
    float r = sine != 0.0f ? h * std::cos(k) / sine : m_largestRadius;
    r = std::fmin(r, m_largestRadius);
    r = std::fmax(r, m_smallestRadius);

    Camera& light = *m_lightCamera;
    light.orthoLeft = 0.0f;
    light.orthoRight = 2.0f * r;
    light.orthoBottom = 0.0f;
    light.orthoTop = 2.0f * r;
    const float cx = p.x + f.x * r;
    const float cz = p.z + f.z * r;
    const float w = p.w + f.w * r;
    light.position = {cx, m_topHeight, cz, w};
    light.target = {cx, m_groundHeight, cz, w};
}

kit::Matrix4 ShadowCamera::shear(const Vector4& lightDirection)
{
    Vector4 l = normalised(lightDirection);
    // Scales |y| to one, so the default direction (-1, -1, 1) comes back unchanged up to rounding.
    // The point (0, 10, 0) then moves to (-10, 10, 10), right above (-10, 0, 10), where its light
    // ray meets y = 0. Points on one ray thus share x and z, and a camera looking straight down
    // sees them in line.
    const float s = std::fabs(1.0f / l.y);
    l = {l.x * s, l.y * s, l.z * s, l.w * s};
    // Column form: the y column is (L.x, 1, L.z, 0); ours holds it as the y row.
    kit::Matrix4 m = kit::identity4();
    m[4] = l.x;
    m[5] = 1.0f;
    m[6] = l.z;
    m[7] = 0.0f;
    return m;
}

void ShadowCamera::setParameter(MatrixParameter* parameter, const kit::Matrix4& value)
{
    if (parameter != nullptr) {
        parameter->setValue(kit::transpose4(value));
    }
}

void ShadowCamera::fitToView()
{
    if (!m_enabled || !refreshColourTarget() || !m_viewCamera) {
        return;
    }
    Camera& light = *m_lightCamera;
    // Up vector, eye and bounds must be in place before updateView and applyMode, because the
    // products below read light.view and light.projection.
    light.up = groundForward();
    fit();
    light.updateView();
    light.applyMode();

    // Column form: view = light view · S, view-projection = projection · view.
    m_shadowView = kit::multiply4(shear(m_lightDirection), light.view);
    m_shadowProjection = light.projection;
    m_shadowViewProjection = kit::multiply4(m_shadowView, m_shadowProjection);
    setParameter(m_viewParameter.get(), m_shadowView);
    setParameter(m_projectionParameter.get(), m_shadowProjection);
    setParameter(m_viewProjectionParameter.get(), m_shadowViewProjection);
}

void ShadowCamera::followView()
{
    if (!m_enabled || !refreshColourTarget() || !m_viewCamera) {
        return;
    }
    Camera& light = *m_lightCamera;
    const Vector4 d = groundForward();
    const Vector4& p = m_viewCamera->position;
    const float cx = p.x + kFollowDistance * d.x;
    const float cz = p.z + kFollowDistance * d.z;
    const float w = p.w + kFollowDistance * d.w;
    light.position = {cx, m_topHeight, cz, w};
    light.target = {cx, m_groundHeight, cz, w};
    light.up = d;
    light.updateView();
    light.orthoLeft = 0.0f;
    light.orthoRight = kFollowWidth;
    light.orthoBottom = 0.0f;
    light.orthoTop = kFollowHeight;
    light.applyMode();
    light.updateViewProjection();
    m_lightViewProjection = light.viewProjection;

    // F takes y from −1 … 1 to n … f, G divides by y, H scales x by f: U = H · G · F · P · V in
    // column form, V × P × F′ × G′ × H′ in ours (column j of a column matrix is our row j).
    const float n = light.orthoNear;
    const float f = light.orthoFar;
    kit::Matrix4 stretch = kit::identity4();
    // n and f are the light's depth limits, used here along clip y. With 1 and 66, y becomes 32.5
    // * y + 33.5, so -1 goes to 1 and 1 goes to 66.
    stretch[5] = (f - n) / 2.0f;
    stretch[13] = (f + n) / 2.0f;
    kit::Matrix4 divide = kit::identity4();
    // Element 7 copies the stretched y into w, while y itself becomes (67 * y - 132) / 65. After
    // the division by w, 1 gives -1 and 66 gives 1, so both ends of the window stay in place. f
    // must differ from n.
    divide[5] = (f + n) / (f - n);
    divide[13] = -2.0f * f * n / (f - n);
    divide[7] = 1.0f;
    divide[15] = 0.0f;
    kit::Matrix4 widen = kit::identity4();
    // Offsets the division in x: where w is f, x keeps its scale, and where w is 1 it is enlarged
    // 66 times.
    widen[0] = f;
    kit::Matrix4 u = kit::multiply4(kit::multiply4(light.view, light.projection), stretch);
    u = kit::multiply4(kit::multiply4(u, divide), widen);
    m_shadowViewProjection = kit::multiply4(shear(m_lightDirection), u);
    setParameter(m_viewProjectionParameter.get(), m_shadowViewProjection);
}

// The offsets in the last row are multiplied by w, so they still hold after the perspective
// division that followView brings in. Before a placement has run, the result is the texture matrix
// alone.
kit::Matrix4 ShadowCamera::shadowMatrix() const
{
    // T's columns (0.5, 0, 0, 0), (0, −0.5, 0, 0), (0, 0, 1, 0), (0.5, 0.5, offset, 1) are our rows.
    const kit::Matrix4 texture{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f,
                               0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f,  m_depthOffset, 1.0f};
    return kit::multiply4(m_shadowViewProjection, texture);
}

} // namespace Render
