#pragma once
// Lines that draw an entry's culling geometry for inspection.
#include "render/Visibility/Geometry.h"

#include <cstdint>
#include <vector>

namespace Visibility {

struct OutlineLine {
    Vector4 from;
    Vector4 to;
    Vector4 colour;
    std::uint32_t zero = 0;
};

struct OutlineList {
    std::vector<OutlineLine> lines;
    bool changed = false;
};

// Appends one segment and marks the list changed.
void addOutlineLine(const Vector4& colour, OutlineList& list, const Vector4& from, const Vector4& to);
// Appends the twelve edges of the box: corners centre + s ⊙ half extent, s ∈ {−1, 1}³ (w as
// the centre's).
void addOutlineBox(const Aabb& box, const Vector4& colour, OutlineList& list);

} // namespace Visibility
