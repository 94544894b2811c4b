#pragma once
#include "shared/Map/MapPoint.h"

#include <cstdint>
#include <vector>

namespace Shared {

class NavMap;

// NavMap::hasLineOfSight's cell walk, with the same answers, striding over the kTile x kTile-cell
// tiles whose cells are all water instead of testing their cells one by one. Holds the map's
// tiles as they were when made.
class NavSightWalk {
public:
    static constexpr std::uint32_t kTile = 8;
    static_assert(32 % kTile == 0, "a tile's row lies in one word of the water grid");

    explicit NavSightWalk(const NavMap& map);
    bool sees(MapPoint from, MapPoint to) const;

private:
    // Whether every tile of the rectangle spanned by the two cells is all water.
    bool allFull(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const;

    const NavMap& m_map;
    std::uint32_t m_tilesX = 0;
    std::uint32_t m_tilesY = 0;
    // The all-water tiles above and left of each tile corner: (tilesX + 1) x (tilesY + 1).
    std::vector<std::uint32_t> m_fullBefore;
};

} // namespace Shared
