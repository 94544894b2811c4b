/*
 * Derives the six view planes from the two matrices on demand. The setters only store and mark
 * stale, so changing both matrices costs one computation, at the next planes() call.
 */
#include "render/Visibility/State.h"

#include <cmath>

namespace Visibility {

void State::setView(const kit::Matrix4& view)
{
    m_view = view;
    m_stale = true;
}

void State::setProjection(const kit::Matrix4& projection)
{
    m_projection = projection;
    m_stale = true;
}

const Planes& State::planes()
{
    if (m_stale) {
        m_planes = computePlanes(m_view, m_projection);
        m_stale = false;
    }
    return m_planes;
}

Planes State::computePlanes(const kit::Matrix4& view, const kit::Matrix4& projection)
{
    // Column j of our view × projection is row j of the column-vector projection · view.
    const kit::Matrix4 m = kit::multiply4(view, projection);
    const auto row = [&m](int j) { return Vector4{m[j], m[4 + j], m[8 + j], m[12 + j]}; };
    const Vector4 r0 = row(0);
    const Vector4 r1 = row(1);
    const Vector4 r2 = row(2);
    const Vector4 r3 = row(3);
    // Each plane is a clip inequality with its inside positive: y ≤ w gives r3 - r1, which for
    // identity matrices is (0, -1, 0, 1).
    Planes planes{r3 - r1, r3 + r1, r3 + r0, r3 - r0, r2, r3 - r2};
    for (Vector4& plane : planes) {
        // Dividing w along with the normal keeps the plane where it is.
        const float length = anim::length3(plane);
        plane = {plane.x / length, plane.y / length, plane.z / length, plane.w / length};
    }
    return planes;
}

} // namespace Visibility
