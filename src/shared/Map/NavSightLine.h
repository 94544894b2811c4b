#pragma once
#include "shared/Map/MapPoint.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Shared {

// The cell walk of a line of sight between two cells: 16.16 fixed point from the first cell's
// centre, the major axis moving one whole cell a step. Step i (0 < i < steps) passes when its
// cell is water or, on land, when the cell beside it across the step's corner is water.
struct NavSightLine {
    NavSightLine(MapPoint from, MapPoint to)
    {
        const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
        const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
        steps = std::max(std::llabs(dx), std::llabs(dy));
        xMajor = std::llabs(dx) >= std::llabs(dy);
        majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
        if (steps > 0) {
            stepX = dx * 65536 / steps;
            stepY = dy * 65536 / steps;
        }
        startX = static_cast<std::int64_t>(from.x) * 65536 + 32768;
        startY = static_cast<std::int64_t>(from.y) * 65536 + 32768;
    }

    std::int64_t xAt(std::int64_t i) const { return startX + i * stepX; }
    std::int64_t yAt(std::int64_t i) const { return startY + i * stepY; }
    static std::uint32_t cell(std::int64_t fixed) { return static_cast<std::uint32_t>(fixed >> 16); }

    // `map` answers isWaterCell(x, y).
    template <class Map>
    bool passes(const Map& map, std::int64_t i) const
    {
        const std::uint32_t x = cell(xAt(i));
        const std::uint32_t y = cell(yAt(i));
        if (map.isWaterCell(x, y)) {
            return true;
        }
        return xMajor ? map.isWaterCell(x, cell(yAt(i - 1))) : map.isWaterCell(cell(xAt(i - 1)), y);
    }

    std::int64_t steps = 0;
    bool xMajor = true;
    std::int64_t majorSign = 1;
    std::int64_t stepX = 0;
    std::int64_t stepY = 0;
    std::int64_t startX = 0;
    std::int64_t startY = 0;
};

} // namespace Shared
