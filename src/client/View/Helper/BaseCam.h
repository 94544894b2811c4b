#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Camera.h"

#include <cstdint>

namespace Render {
class Device;
} // namespace Render

namespace Client {

// What every view camera is: a render camera on the client's device, the eye before and after the
// last update and the time of that update. Main thread only.
class BaseCam : public Core::ReferencedObjectUnchecked {
public:
    static constexpr float kFieldOfView = 42.0f; // degrees
    static constexpr float kNearDistance = 1.0f;
    static constexpr float kFarDistance = 1000.0f;

    // The render camera sees from eye to target with the back buffer's aspect (the window's or the
    // full screen's size as the device reports it; the camera's own without a device or size).
    BaseCam(Render::Device* device, const Render::Vector4& eye, const Render::Vector4& target);

    // Brings the view-projection up to date and recomputes the frustum planes.
    virtual void refreshCamera();
    virtual Render::Camera* getCamera() const { return m_camera.get(); }
    // A player's command with its value; true when it was handled.
    virtual bool input(std::uint32_t command, float value);
    // One frame's motion over the last frame delta.
    virtual void update();

    Render::Device* device() const { return m_device.get(); }
    const Render::Vector4& eyeBeforeUpdate() const { return m_eyeBefore; }
    const Render::Vector4& eyeAfterUpdate() const { return m_eyeAfter; }
    float lastTime() const { return m_lastTime; }
    float lastDelta() const { return m_lastDelta; }

    // The back buffer's width / height; 0 without a device or with an empty back buffer.
    static float backBufferAspect(const Render::Device* device);

protected:
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<Render::Camera> m_camera;
    Render::Vector4 m_eyeBefore;
    Render::Vector4 m_eyeAfter;
    float m_lastTime = 0.0f; // seconds
    float m_lastDelta = 0.0f;
};

} // namespace Client
