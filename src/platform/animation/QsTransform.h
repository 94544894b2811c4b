#pragma once
#include "platform/animation/Quaternion.h"
#include "platform/animation/Transform.h"
#include "platform/animation/Vector4.h"

namespace anim {

// Translation, rotation and scale: p' = translation + rotation(scale ⊙ p).
struct QsTransform {
    Vector4 translation{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion rotation{};
    Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};

    static QsTransform identity() { return {}; }

    // (a * b) applies a first, then b (exact while the scales are uniform).
    friend QsTransform operator*(const QsTransform& a, const QsTransform& b);
    bool operator==(const QsTransform&) const = default;

    // False when a scale component's magnitude is at or below the tolerance or the rotation
    // cannot be inverted; out stays as it was. Exact for uniform scales.
    bool invert(QsTransform& out, float tolerance) const;
    // The rotation brought to unit length.
    void normalise() { rotation.normalise(); }
    Vector4 transformPoint(const Vector4& point) const;
    // The rotation rows scaled by the scale, and the translation.
    Transform toTransform() const;
    kit::Matrix4 toMatrix() const { return toTransform().toMatrix(); }
};

// Translation and scale blend linearly, the rotation along the shortest path; the result is
// normalised.
QsTransform interpolate(const QsTransform& a, const QsTransform& b, float t);

} // namespace anim
