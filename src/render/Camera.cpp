/*
 * Derives a camera's matrices, frustum planes and picking rays' points from its eye, target, up
 * and projection fields. Setting a projection or rebuilding the view only raises dirty flags; the
 * view-projection product is formed when a later step needs it, and the planes and the inverse
 * build on that product. The moving methods change just the eye, target and up vectors, so the
 * view must be rebuilt before anything derived from it matches the new pose.
 */
#include "render/Camera.h"

#include <cmath>

namespace Render {

namespace {

float length3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector4 cross3(const Vector4& a, const Vector4& b)
{
    return Vector4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Scales all four components to unit length of x, y, z; a zero length leaves the vector as it is.
Vector4 normalised(Vector4 v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared != 0.0f) {
        const float scale = 1.0f / std::sqrt(squared);
        v.x *= scale;
        v.y *= scale;
        v.z *= scale;
        v.w *= scale;
    }
    return v;
}

Vector4 difference(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

} // namespace

Camera::Camera()
{
    // Projection and view come first because the planes and the inverse are both taken from their
    // product.
    applyMode();
    updateView();
    computeFrustumPlanes();
    updateInverseViewProjection();
}

void Camera::markDirty()
{
    inverseDirty = 1;
    viewProjectionDirty = 1;
    frustumDirty = 1;
}

void Camera::applyMode()
{
    // Any other mode value leaves the projection as it was and raises no dirty flag.
    if (mode == 0) {
        setPerspective(fov, aspect, nearDistance, farDistance);
    } else if (mode == 1 || mode == 2) {
        setOrthographic(orthoLeft, orthoRight, orthoBottom, orthoTop, orthoNear, orthoFar);
    }
}

void Camera::setPerspective(float fovDegrees, float aspectRatio, float nearPlane, float farPlane)
{
    const float half = fovDegrees * 0.017453292f * 0.5f;
    // The cotangent of half the vertical angle. With the defaults, 90 degrees gives a half angle
    // of 45 and c = 1, so the y scale is 1 and the x scale is 1 / (4/3) = 0.75.
    const float c = std::cos(half) / std::sin(half);
    projection = kit::Matrix4{};
    projection[0] = c / aspectRatio;
    projection[5] = c;
    if (handedness == 0) {
        // Together these entries map view depth to 0 at the near plane and 1 at the far plane
        // after the division by w, which element 11 sets to the view depth. At z = near the two
        // terms cancel to 0; at z = far they leave far, and far / far is 1.
        projection[10] = farPlane / (farPlane - nearPlane);
        projection[11] = 1.0f;
        projection[14] = -nearPlane * farPlane / (farPlane - nearPlane);
    } else {
        projection[10] = farPlane / (nearPlane - farPlane);
        projection[11] = -1.0f;
        projection[14] = nearPlane * farPlane / (nearPlane - farPlane);
    }
    markDirty();
}

void Camera::setOrthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    projection = kit::Matrix4{};
    projection[0] = 2.0f / (right - left);
    projection[5] = 2.0f / (top - bottom);
    projection[15] = 1.0f;
    if (handedness == 0) {
        // Depth is linear here, 0 at near and 1 at far, and element 15 keeps w at 1, so no
        // perspective division takes effect.
        projection[10] = 1.0f / (farPlane - nearPlane);
        projection[14] = -nearPlane / (farPlane - nearPlane);
    } else {
        projection[10] = 1.0f / (nearPlane - farPlane);
        projection[14] = nearPlane / (nearPlane - farPlane);
    }
    markDirty();
}

// Eye and target both carry w = 1, so their difference has w = 0 and the result is a pure
// direction. When they coincide the result is the zero vector.
Vector4 Camera::getViewDirection() const { return normalised(difference(target, position)); }

Vector4 Camera::getRightVector() const
{
    const Vector4 d = getViewDirection();
    // The operand order follows the handedness. With the default left-handed camera, d is (0, 0,
    // -1) and up is (0, 1, 0), which gives a right vector of (-1, 0, 0). If up is parallel to d
    // the product is zero and there is no right vector.
    return normalised(handedness == 0 ? cross3(up, d) : cross3(d, up));
}

Vector4 Camera::getUpVector() const { return normalised(cross3(getViewDirection(), getRightVector())); }

void Camera::updateView()
{
    const Vector4 r = getRightVector();
    const Vector4 u = getUpVector();
    const Vector4 d = getViewDirection();
    // The axes form the columns, as row vectors require, and the last row moves the eye to the
    // origin. For the default eye (0, 0, 1) looking along -z, the last dot product is -1, so the
    // world origin lands at view depth 1.
    view = kit::Matrix4{r.x, u.x, d.x, 0.0f, r.y, u.y, d.y, 0.0f, r.z, u.z, d.z, 0.0f,
                        -dot3(r, position), -dot3(u, position), -dot3(d, position), 1.0f};
    markDirty();
}

void Camera::updateViewProjection()
{
    if (viewProjectionDirty != 0) {
        // View stands on the left because a row vector meets it first.
        viewProjection = kit::multiply4(view, projection);
        viewProjectionDirty = 0;
    }
}

void Camera::computeFrustumPlanes()
{
    updateViewProjection();
    const kit::Matrix4& m = viewProjection;
    // A clip coordinate is the dot product of a world point with one column, so each clip
    // inequality becomes a plane built from columns: x >= -w turns into c3 + c0 >= 0. For the
    // left-handed projection the inside of the frustum is the positive side of each plane.
    auto column = [&m](int j) { return Vector4{m[j], m[4 + j], m[8 + j], m[12 + j]}; };
    auto plus = [](const Vector4& a, const Vector4& b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; };
    const Vector4 c0 = column(0);
    const Vector4 c1 = column(1);
    const Vector4 c2 = column(2);
    const Vector4 c3 = column(3);
    frustumPlanes[Top] = difference(c3, c1);
    frustumPlanes[Bottom] = plus(c3, c1);
    frustumPlanes[Left] = plus(c3, c0);
    frustumPlanes[Right] = difference(c3, c0);
    // Direct3D clip depth starts at 0 rather than -w, so the near plane is the z column alone.
    frustumPlanes[Near] = c2;
    frustumPlanes[Far] = difference(c3, c2);
    for (Vector4& plane : frustumPlanes) {
        // A degenerate plane stays as it is rather than dividing by zero.
        const float length = length3(plane);
        if (length != 0.0f) {
            // Dividing w along with the normal keeps the plane in place and makes its dot product
            // with a point a true distance.
            plane = Vector4{plane.x / length, plane.y / length, plane.z / length, plane.w / length};
        }
    }
    frustumDirty = 0;
}

void Camera::updateInverseViewProjection()
{
    updateViewProjection();
    kit::invert4(viewProjection, inverseViewProjection, kInverseTolerance);
    inverseDirty = 0;
}

Vector4 Camera::unproject(std::uint32_t screenX, std::uint32_t screenY, float depth, std::uint32_t viewportWidth,
                          std::uint32_t viewportHeight)
{
    if (inverseDirty != 0) {
        updateInverseViewProjection();
    }
    // Pixels map to -1..1: column 400 of an 800 wide viewport gives 0. The y line below is
    // reversed because screen rows count downwards while clip y points up.
    const float ndcX = 2.0f * static_cast<float>(screenX) / static_cast<float>(viewportWidth) - 1.0f;
    const float ndcY = 1.0f - 2.0f * static_cast<float>(screenY) / static_cast<float>(viewportHeight);
    const float ndcZ = (depth - nearDistance) / (farDistance - nearDistance);
    const kit::Matrix4& m = inverseViewProjection;
    Vector4 q;
    q.x = ndcX * m[0] + ndcY * m[4] + ndcZ * m[8] + m[12];
    q.y = ndcX * m[1] + ndcY * m[5] + ndcZ * m[9] + m[13];
    q.z = ndcX * m[2] + ndcY * m[6] + ndcZ * m[10] + m[14];
    q.w = ndcX * m[3] + ndcY * m[7] + ndcZ * m[11] + m[15];
    // The division by w undoes the projection's scaling and brings the point back to w = 1.
    return Vector4{q.x / q.w, q.y / q.w, q.z / q.w, q.w / q.w};
}

void Camera::pan(float dx, float dy, bool moveTarget, bool scaleByDistance)
{
    // With scaling, dx and dy are fractions of the eye-to-target distance: at distance 5, a dx of
    // 0.1 moves 0.5 units. Otherwise they are world units.
    const float s = scaleByDistance ? length3(difference(target, position)) : 1.0f;
    const Vector4 r = getRightVector();
    const Vector4 u = getUpVector();
    const Vector4 offset{r.x * (s * dx) + u.x * (s * dy), r.y * (s * dx) + u.y * (s * dy),
                         r.z * (s * dx) + u.z * (s * dy), r.w * (s * dx) + u.w * (s * dy)};
    auto add = [&offset](Vector4& v) {
        v.x += offset.x;
        v.y += offset.y;
        v.z += offset.z;
        v.w += offset.w;
    };
    add(position);
    // Moving both keeps the view direction; moving the eye alone swings the view around the fixed
    // target.
    if (moveTarget) {
        add(target);
    }
}

void Camera::dolly(float amount, bool moveTarget, bool scaleByDistance)
{
    Vector4 v = difference(target, position);
    // Left unnormalised, the vector makes the amount a fraction of the distance: 0.25 at distance
    // 8 moves 2 units, and 1 would put the eye on the target. Normalised, 0.25 moves 0.25 units,
    // or nothing when eye and target coincide.
    if (!scaleByDistance) {
        const float length = length3(v);
        v = length != 0.0f ? Vector4{v.x / length, v.y / length, v.z / length, v.w / length} : Vector4{};
    }
    const Vector4 offset{v.x * amount, v.y * amount, v.z * amount, v.w * amount};
    position = Vector4{position.x + offset.x, position.y + offset.y, position.z + offset.z, position.w + offset.w};
    if (moveTarget) {
        target = Vector4{target.x + offset.x, target.y + offset.y, target.z + offset.z, target.w + offset.w};
    }
}

namespace {

struct Quaternion {
    float x, y, z, w;
};

Quaternion rotation(const Vector4& axis, float angle)
{
    // The formula in rotated needs a unit quaternion, so an axis of any non-zero length is brought
    // to unit length first. The angle is in radians.
    const Vector4 a = normalised(Vector4{axis.x, axis.y, axis.z, 0.0f});
    const float s = std::sin(angle * 0.5f);
    return Quaternion{a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f)};
}

// v' = 2·(w·(q × v) + q·(q · v) + (w² − ½)·v); w of v is kept.
Vector4 rotated(const Quaternion& q, const Vector4& v)
{
    const Vector4 axis{q.x, q.y, q.z, 0.0f};
    const Vector4 c = cross3(axis, v);
    const float d = dot3(axis, v);
    // For a quarter turn about y, q is (0, 0.707, 0, 0.707) and k is 0; the vector (0, 0, 1) then
    // becomes (1, 0, 0) through the cross product term alone.
    const float k = q.w * q.w - 0.5f;
    return Vector4{2.0f * (q.w * c.x + axis.x * d + k * v.x), 2.0f * (q.w * c.y + axis.y * d + k * v.y),
                   2.0f * (q.w * c.z + axis.z * d + k * v.z), v.w};
}

} // namespace

void Camera::rotateAbout(const Vector4& centre, Vector4& moved, const Vector4& axis, float angle, bool keepUp)
{
    const Quaternion q = rotation(axis, angle);
    const Vector4 v = rotated(q, difference(moved, centre));
    moved = Vector4{centre.x + v.x, centre.y + v.y, centre.z + v.z, centre.w + v.w};
    // Turning up by the same rotation lets the camera pass over the poles. When up is kept, the
    // caller must keep the view direction from becoming parallel to it, or the right vector
    // vanishes.
    if (!keepUp) {
        up = rotated(q, up);
    }
}

void Camera::orbit(const Vector4& axis, float angle, bool keepUp)
{
    const Vector4 centre = target;
    // The eye circles the target at an unchanged distance; rotateAroundEye does the reverse,
    // swinging the target around the eye.
    rotateAbout(centre, position, axis, angle, keepUp);
}

void Camera::rotateAroundEye(const Vector4& axis, float angle, bool keepUp)
{
    const Vector4 centre = position;
    rotateAbout(centre, target, axis, angle, keepUp);
}

} // namespace Render
