/*
 * Sets up the render camera that the view cameras build on. The constructor fills in the lens, the
 * eye and the target first, and only then applies the mode, updates the view and computes the
 * frustum planes. Here input handles nothing and update moves nothing.
 */
#include "client/View/Helper/BaseCam.h"

#include "render/Device.h"

namespace Client {

BaseCam::BaseCam(Render::Device* device, const Render::Vector4& eye, const Render::Vector4& target)
    : m_device(device)
    , m_camera(Core::makeRef<Render::Camera>())
    , m_eyeBefore(eye)
    , m_eyeAfter(eye)
{
    Render::Camera& camera = *m_camera;
    if (const float aspect = backBufferAspect(device); aspect > 0.0f) {
        camera.aspect = aspect;
    }
    camera.fov = kFieldOfView;
    camera.nearDistance = kNearDistance;
    camera.farDistance = kFarDistance;
    camera.position = eye;
    camera.target = target;
    camera.applyMode();
    camera.updateView();
    camera.computeFrustumPlanes();
}

void BaseCam::refreshCamera() { m_camera->computeFrustumPlanes(); }

bool BaseCam::input(std::uint32_t, float) { return false; }

void BaseCam::update() {}

float BaseCam::backBufferAspect(const Render::Device* device)
{
    if (device == nullptr) {
        return 0.0f;
    }
    const Render::DisplayMode mode = device->isWindowed() ? device->getWindowedMode() : device->getFullscreenMode();
    // A zero height would divide by zero below, so an empty size gives 0, which the constructor
    // ignores; 1600 by 900 gives about 1.78.
    if (mode.width == 0 || mode.height == 0) {
        return 0.0f;
    }
    return static_cast<float>(mode.width) / static_cast<float>(mode.height);
}

} // namespace Client
