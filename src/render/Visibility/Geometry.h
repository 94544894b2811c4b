#pragma once
// The values the culling structures and their entries share: boxes, rays, view-volume planes and
// the hit records of ray queries.
#include "platform/animation/Vector4.h"

#include <array>
#include <vector>

namespace Core {
class ReferencedObject;
}

namespace Visibility {

using anim::Vector4;

// Below this a direction component or a determinant counts as zero.
inline constexpr float kEpsilon = 1.1920929e-7f;
inline constexpr float kHuge = 3.40282e38f;

struct Aabb {
    Vector4 min;
    Vector4 max;

    // Grows under every extend: min the largest float, max its negation.
    static Aabb empty() { return {{kHuge, kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge, -kHuge}}; }
    // min ≥ max on x, y or z.
    bool isEmpty() const { return min.x >= max.x || min.y >= max.y || min.z >= max.z; }
    bool operator==(const Aabb&) const = default;
};

struct Ray {
    Vector4 origin;
    // Unit length, or zero for a query whose start equals its target; w 0.
    Vector4 direction;
};

// A plane (a, b, c, d): a point is on the inner side when a·x + b·y + c·z + d ≥ 0.
using Planes = std::array<Vector4, 6>;

struct Hit {
    // From the query's start to the point, over x, y and z.
    float distance = 0.0f;
    Vector4 point;
    // The user data of the entry hit.
    Core::ReferencedObject* userData = nullptr;
};

using Hits = std::vector<Hit>;

} // namespace Visibility
