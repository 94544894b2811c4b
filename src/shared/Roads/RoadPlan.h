#pragma once
#include "core/RefPtr.h"
#include "database/Data.h"
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

// The plan of the server's road and building placement: where, for which record, the plan's
// counters and the points of its road.
struct RoadPlan {
    static constexpr std::int32_t kInitialCount = 3;

    RoadPlan() = default;

    // The point list emptied and the record let go.
    void reset();
    // Every field back to its initial value, the position to zero; the list keeps its storage.
    void clear();

    std::array<float, 3> position = {};
    Core::RefPtr<Database::Data> record;
    std::int32_t countA = kInitialCount;
    std::int32_t countB = kInitialCount;
    std::uint8_t flag = 0;
    std::uint16_t road = 0xFFFF;
    std::int16_t edge = -1;
    std::vector<Database::Vector2> points;
    std::array<std::uint16_t, 5> ids = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::int32_t value = 0;
};

} // namespace Shared
