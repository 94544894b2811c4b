#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Database {

// A vertex and the outward unit normal of the edge that starts at it; also a corner of a
// collision box with the normal of the edge to the next corner.
struct PolygonEdge {
    Vector2 point;
    Vector2 normal;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.point, self.normal);
    }
};

} // namespace Database
