#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavBitGrid.h"
#include "shared/Map/NavRedirectArea.h"
#include "shared/Map/NavRouteTable.h"
#include "shared/Map/NavSightBlocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Core {
class MT19937;
}

namespace Database {
class Route;
}

namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
} // namespace Serialization

namespace Shared {

// The sea navigation data of the world map: water cells, the node graph with the shortest way
// between every pair of nodes, the AI's lane points, the rivers' redirect areas and the
// block-to-block sight matrix. One per process, read without locks once loaded; its cell
// coordinates are the sea-map coordinates of everything on the world map.
class NavMap : public Core::ReferencedObjectUnchecked, public Core::CountedSingleton<NavMap, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "NavMap";
    static constexpr const char* kTypeName = "NavMap";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = NavMap;
    static constexpr const char* kCachePath = "/ini/navmapdata.dat";
    // Site code of the navigation map's fatal reports.
    static constexpr std::uint32_t kErrorCode = 10007;
    static constexpr std::uint16_t kNoNode = NavRouteEntry::kNoNode;
    static constexpr std::uint32_t kMaxNodes = 0xFFFF;
    // Lane points beyond these take no part in the blocked set.
    static constexpr std::uint32_t kBlockableLanePoints = 255;

    NavMap();
    ~NavMap() override;

    // Puts a new empty map in place of the process's map and releases the old one.
    static void reset();
    // One step of the start-up load into the singleton; true once it holds the map. A cache that
    // cannot be read, is damaged or holds no nodes is a fatal report naming the file.
    static bool load();

    bool isWater(MapPoint p) const { return waterGrid.test(p.x, p.y); }
    bool isWaterCell(std::uint32_t x, std::uint32_t y) const { return waterGrid.test(x, y); }
    // The cell walk from `from`; not symmetric.
    bool hasLineOfSight(MapPoint from, MapPoint to) const;
    // Moves a land point to the first water cell of the nearest square ring; unchanged when none.
    void findNearestWater(MapPoint& point) const;

    // start, the start moved onto water when it was land, the chain of graph nodes between them
    // (none when the start sees the target or no pair of nodes joins them), the target moved onto
    // water. A chain that reaches a pair without a next node goes straight on to the target.
    void findRoute(Core::RefPtr<Database::Route>& route, MapPoint start, MapPoint target) const;
    // The nodes seen from the start and seeing the target with the least total way; ties keep the
    // highest from-node, then the highest to-node. Outputs unchanged when there is none.
    void findBestNodePair(MapPoint start, MapPoint target, std::uint16_t& from, std::uint16_t& to) const;
    // Sight walked from b to a.
    bool canSee(MapPoint a, MapPoint b) const { return sightBlocks.maySee(b, a) && hasLineOfSight(b, a); }
    // Every consecutive pair seen from the earlier point.
    bool isPathClear(const std::vector<MapPoint>& points) const;
    // False when the point is water; otherwise moves it onto the nearest water.
    bool snapToWater(MapPoint& point) const;
    // The last redirect whose trigger holds the point sends it to its end (false); true when none.
    bool applyRedirectArea(MapPoint& point) const;

    // A random water cell: up to 16 draws, then the nearest water to the last one.
    void randomWaterPosition(Core::MT19937& random, MapPoint& point) const;
    // A random point near the straight way from a random node to a node it sees, jittered by up
    // to 3 cells and moved onto water. Unchanged on a map without nodes.
    void randomLanePosition(Core::MT19937& random, MapPoint& point) const;
    // The nearest lane point (the highest index among equals); unchanged without lane points.
    void nearestLanePoint(MapPoint point, MapPoint& lanePoint, std::uint16_t& index) const;
    // The nearest lane point at least d cells away, and the nearest beyond that which lies more than
    // d x sqrt(2) from the first; an output that no lane point qualifies for stays as it was.
    void pickLanePoints(std::uint32_t d, MapPoint point, MapPoint& first, MapPoint& second) const;
    // Pulls the target back to the last cell the sight walk from the start reaches.
    void clipToWater(MapPoint start, MapPoint& target) const;

    // The body of the cache and of the registered type; the blocked lane points are not in it.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.nodes, self.lanePoints, self.routeTable, self.waterGrid, self.sightBlocks, self.redirectAreas);
    }

    // The cache: one marker byte, then the body.
    void writeBody(Serialization::BinaryOutArchive& archive) const;
    void readBody(Serialization::BinaryInArchive& archive);
    std::vector<std::uint8_t> saveCache() const;
    // Damage or a cache without nodes is a fatal report naming the path.
    void loadCache(const std::uint8_t* bytes, std::size_t size, const char* path);

    bool isInRedirectArea(MapPoint p) const;
    // Rebuilds the blocked lane points: those inside a redirect trigger.
    void markBlockedLanePoints();
    bool isLanePointBlocked(std::uint32_t index) const
    {
        return index < kBlockableLanePoints && (blockedLanePoints[index / 32] >> (index % 32) & 1) != 0;
    }

    std::vector<MapPoint> nodes;
    std::vector<MapPoint> lanePoints;
    NavRouteTable routeTable;
    NavBitGrid waterGrid;
    NavSightBlocks sightBlocks;
    std::vector<NavRedirectArea> redirectAreas;
    std::array<std::uint32_t, 8> blockedLanePoints = {};
    std::uint8_t changedBlockedWords = 0; // bit w: word w changed

private:
    struct PendingLoad;
    std::unique_ptr<PendingLoad> m_pendingLoad;
};

// The key "ID_SEAMAP_POS%02u" of the sea area around the point: 10 columns x 5 rows of 103 cells.
const char* seaAreaTextKey(MapPoint point);
// A new empty route holding one reference.
Core::RefPtr<Database::Route> createRoute();

} // namespace Shared
