#pragma once
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>

namespace Render {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Eye, target and up with a perspective or orthographic projection, and the view, projection,
// view-projection and inverse view-projection matrices and frustum planes derived from them.
// Matrices are row by row in the row-vector convention (p' = p × M). The fields are public: users
// that change them call applyMode and updateView themselves.
class Camera : public Core::ReferencedObject {
public:
    enum Plane { Top, Bottom, Left, Right, Near, Far };
    static constexpr float kInverseTolerance = 1.1920929e-7f;

    Camera();

    void applyMode();
    void setPerspective(float fovDegrees, float aspect, float nearDistance, float farDistance);
    void setOrthographic(float left, float right, float bottom, float top, float nearDistance, float farDistance);
    void updateView();

    Vector4 getViewDirection() const;
    Vector4 getRightVector() const;
    Vector4 getUpVector() const;

    void updateViewProjection();
    void computeFrustumPlanes();
    void updateInverseViewProjection();

    // The world point under a viewport pixel at a depth between the perspective near and far.
    Vector4 unproject(std::uint32_t screenX, std::uint32_t screenY, float depth, std::uint32_t viewportWidth,
                      std::uint32_t viewportHeight);

    // Moves of the eye (and target); the caller rebuilds the view afterwards.
    void pan(float dx, float dy, bool moveTarget, bool scaleByDistance);
    void dolly(float amount, bool moveTarget, bool scaleByDistance);
    void orbit(const Vector4& axis, float angle, bool keepUp);
    void rotateAroundEye(const Vector4& axis, float angle, bool keepUp);

    Vector4 position{0.0f, 0.0f, 1.0f, 1.0f};
    Vector4 target{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    std::array<Vector4, 6> frustumPlanes{};
    kit::Matrix4 view = kit::identity4();
    kit::Matrix4 projection = kit::identity4();
    kit::Matrix4 viewProjection = kit::identity4();
    kit::Matrix4 inverseViewProjection = kit::identity4();
    float fov = 90.0f;
    float nearDistance = 0.1f;
    float farDistance = 1000.0f;
    float aspect = 4.0f / 3.0f;
    float orthoLeft = -1.0f;
    float orthoRight = 1.0f;
    float orthoTop = 1.0f;
    float orthoBottom = -1.0f;
    float orthoNear = 0.1f;
    float orthoFar = 1000.0f;
    std::int32_t inverseDirty = 1;
    std::int32_t viewProjectionDirty = 1;
    std::int32_t frustumDirty = 1;
    // 0 perspective; 1 and 2 orthographic.
    std::int32_t mode = 0;
    // 0 left-handed, 1 right-handed.
    std::int32_t handedness = 0;

private:
    void markDirty();
    void rotateAbout(const Vector4& centre, Vector4& moved, const Vector4& axis, float angle, bool keepUp);
};

} // namespace Render
