#pragma once
#include "database/Geometry/Vector2.h"
#include "services/serialization/StoredMembers.h"

#include <cstdint>

namespace Database {

// A vertex and the outward unit normal of the edge that starts at it; also a corner of a
// collision box with the normal of the edge to the next corner.
struct PolygonEdge {
    Vector2 point;
    Vector2 normal;

    using StoredMembers = Serialization::Members<&PolygonEdge::point, &PolygonEdge::normal>;
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        StoredMembers::fields(self, v);
    }
};

} // namespace Database
