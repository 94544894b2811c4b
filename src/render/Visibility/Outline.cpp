#include "render/Visibility/Outline.h"

namespace Visibility {

void addOutlineLine(const Vector4& colour, OutlineList& list, const Vector4& from, const Vector4& to)
{
    list.lines.push_back({from, to, colour, 0});
    list.changed = true;
}

void addOutlineBox(const Aabb& box, const Vector4& colour, OutlineList& list)
{
    const Vector4 centre = (box.min + box.max) * 0.5f;
    const Vector4 half = (box.max - box.min) * 0.5f;
    // Corner k takes the sign + on axis i when bit i of k is set.
    Vector4 corners[8];
    for (int k = 0; k < 8; ++k) {
        const float sx = (k & 1) != 0 ? 1.0f : -1.0f;
        const float sy = (k & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (k & 4) != 0 ? 1.0f : -1.0f;
        corners[k] = {centre.x + sx * half.x, centre.y + sy * half.y, centre.z + sz * half.z, centre.w};
    }
    // Every pair of corners that differ on one axis, x edges first, then y, then z.
    for (int axis = 1; axis <= 4; axis <<= 1) {
        for (int k = 0; k < 8; ++k) {
            if ((k & axis) == 0) {
                addOutlineLine(colour, list, corners[k], corners[k | axis]);
            }
        }
    }
}

} // namespace Visibility
