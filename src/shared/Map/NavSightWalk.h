#pragma once
#include "shared/Map/MapPoint.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class NavMap;

// NavMap::hasLineOfSight's cell walk, with the same answers, striding over squares of water
// instead of testing their cells one by one: each step moves one cell along the major axis and at
// most one across, always the same way on both axes, so the cells of the next k steps from a cell
// lie in the k x k square that reaches from it the way the walk goes. Holds the map's water as it
// was when made.
class NavSightWalk {
public:
    // The largest side of a square kept.
    static constexpr std::uint32_t kMostSide = 255;

    explicit NavSightWalk(const NavMap& map);
    bool sees(MapPoint from, MapPoint to) const;
    // As sees, the walk's step across `probe`'s line on its major axis tried first: walks near
    // one that was stopped at a cell are most often stopped there too. A walk stopped by a step
    // leaves that step's cell in `probe`.
    bool sees(MapPoint from, MapPoint to, MapPoint& probe) const;

    // A probe that tries no step first.
    static constexpr std::uint16_t kNoCell = 0xFFFF;

private:
    const NavMap& m_map;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    // Rows of the squares are 2^m_rowShift apart, the least power of two at or above the width.
    std::uint32_t m_rowShift = 0;
    // For each way a walk may go (index: 1 for x rising, 2 for y rising), the side of the largest
    // square of water with its corner at each cell reaching that way on both axes (0 on land, at
    // most kMostSide), in row order.
    std::array<std::vector<std::uint8_t>, 4> m_squares;
};

} // namespace Shared
