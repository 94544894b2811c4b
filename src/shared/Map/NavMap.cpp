/*
 * Loads the navigation map in steps and answers questions about water, sight and sea routes from
 * it. load is called again and again: it requests the resource, waits, has loadCache read and
 * check the bytes, and lets markBlockedLanePoints derive the blocked bits. The queries then work
 * on the water grid, the sight blocks, the nodes with their route table, and the lane points.
 * findRoute joins these: a straight line where there is sight, otherwise a chain of nodes chosen
 * by findBestNodePair.
 */
#include "shared/Map/NavMap.h"

#include "core/Hash.h"
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "database/SeaMap/Route.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Map/NavSightLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Shared {

// Keeps the requested resource referenced between two load steps; that one exists tells load the
// request has been made.
struct NavMap::PendingLoad {
    Core::RefPtr<Core::GenericResource> resource;
};

NavMap::NavMap() = default;

// Defined here, where PendingLoad is complete, because m_pendingLoad has to be able to delete one.
NavMap::~NavMap() = default;

// The fresh map has neither nodes nor a pending load, so the next load starts over with a request.
void NavMap::reset()
{
    auto fresh = Core::RefPtr<NavMap>::adopt(new NavMap());
    replaceInstance(fresh.get());
}

// True once the nodes are there. The step that sends the request, the steps that wait and the step
// that reads the bytes return false, so a caller has to keep calling until it gets true.
bool NavMap::load()
{
    NavMap* map = instance();
    if (map == nullptr) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::load", "the navigation map has no instance to load into");
    }
    // Nodes serve as the mark of a finished load, which is why loadCache does not accept a map
    // without them.
    if (!map->nodes.empty()) {
        return true;
    }
    if (!map->m_pendingLoad) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(Core::hashString(0, kCachePath)) : Core::RefPtr<Core::ResourceBase>();
        if (!resource) {
            CORE_ERROR(kErrorCode, "Shared::NavMap::load", "%s not found", kCachePath);
        }
        auto pending = std::make_unique<PendingLoad>();
        pending->resource = static_cast<Core::GenericResource*>(resource.get());
        pending->resource->requestLoad();
        map->m_pendingLoad = std::move(pending);
        return false;
    }
    Core::GenericResource& resource = *map->m_pendingLoad->resource;
    // Asked before isLoaded, so that a failed read is reported and not waited for.
    if (resource.hasFailed()) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::load", "%s could not be read", kCachePath);
    }
    if (!resource.isLoaded()) {
        return false;
    }
    // The buffer gets its own reference before the pending load lets go of the resource.
    const Core::RefPtr<Core::Buffer> bytes = resource.buffer();
    map->m_pendingLoad.reset();
    if (!bytes) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::load", "%s could not be read", kCachePath);
    }
    if (bytes->size() == 0) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::load", "%s is empty: no readable navigation image /ini/map.bmp",
                   kCachePath);
    }
    map->loadCache(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), kCachePath);
    // Needs the lane points and redirect areas that loadCache has just read.
    map->markBlockedLanePoints();
    return false; // the next step finds the nodes
}

// Both ends must be water themselves; the loop tests just the steps between them, so with a single
// step two water ends are enough.
bool NavMap::hasLineOfSight(MapPoint from, MapPoint to) const
{
    if (!isWater(from) || !isWater(to)) {
        return false;
    }
    const NavSightLine line(from, to);
    for (std::int64_t i = 1; i < line.steps; ++i) {
        if (!line.passes(*this, i)) {
            return false;
        }
    }
    return true;
}

// Searches square rings of growing size, so near means the larger of the x and y offsets and not
// the straight distance. From (10, 10), water at (8, 8) is found before water at (12, 10), though
// it lies 2.8 cells away and not 2. The point keeps its value when no water is found.
void NavMap::findNearestWater(MapPoint& point) const
{
    if (isWater(point)) {
        return;
    }
    const std::int64_t width = waterGrid.width;
    const std::int64_t height = waterGrid.height;
    const std::int64_t extent = std::max(width, height);
    if (extent <= 1) {
        return;
    }
    const std::int64_t x0 = point.x;
    const std::int64_t y0 = point.y;
    auto found = [&](std::int64_t x, std::int64_t y) {
        if (!isWaterCell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) {
            return false;
        }
        point = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
        return true;
    };
    for (std::int64_t k = 1; k < extent; ++k) {
        // A side of the ring that has left the grid is skipped, and the remaining sides are cut to
        // the grid below. Once the four are outside, larger rings hold no cells either.
        const bool top = y0 - k >= 0;
        const bool bottom = y0 + k < height;
        const bool left = x0 - k >= 0;
        const bool right = x0 + k < width;
        if (!top && !bottom && !left && !right) {
            return;
        }
        const std::int64_t xLo = std::max<std::int64_t>(x0 - k, 0);
        const std::int64_t xHi = std::min(x0 + k, width - 1);
        const std::int64_t yTop = std::max<std::int64_t>(y0 - k, 0);
        const std::int64_t yBottom = std::min(y0 + k, height - 1);
        // The ring's last corner (xHi, yBottom) is not examined.
        for (std::int64_t x = xLo; top && x < xHi; ++x) {
            if (found(x, yTop)) {
                return;
            }
        }
        for (std::int64_t x = xLo; bottom && x < xHi; ++x) {
            if (found(x, yBottom)) {
                return;
            }
        }
        for (std::int64_t y = yTop; left && y < yBottom; ++y) {
            if (found(xLo, y)) {
                return;
            }
        }
        for (std::int64_t y = yTop; right && y < yBottom; ++y) {
            if (found(xHi, y)) {
                return;
            }
        }
    }
}

namespace {

float distanceBetween(MapPoint a, MapPoint b)
{
    const float dx = static_cast<float>(static_cast<int>(b.x) - a.x);
    const float dy = static_cast<float>(static_cast<int>(b.y) - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The route is the start, its nearest water if it lies on land, the nodes on the way, and the
// target. A target on land is replaced by its nearest water, so the last point can differ from the
// one asked for. Equal ends give a route of one point.
void NavMap::findRoute(Core::RefPtr<Database::Route>& route, MapPoint start, MapPoint target) const
{
    route = createRoute();
    route->points().push_back(start);
    if (start == target) {
        return;
    }
    if (!isWater(start)) {
        findNearestWater(start);
        route->points().push_back(start);
    }
    if (!isWater(target)) {
        findNearestWater(target);
    }
    // maySee rules a pair out by blocks before hasLineOfSight walks the cells.
    if (!(sightBlocks.maySee(start, target) && hasLineOfSight(start, target))) {
        // Both keep kNoNode when no pair is found; the size test below then leaves the route
        // without nodes.
        std::uint16_t from = kNoNode;
        std::uint16_t to = kNoNode;
        findBestNodePair(start, target, from, to);
        if (from < nodes.size()) {
            route->points().push_back(nodes[from]);
            while (from != to) {
                // The table holds the next node towards a destination: with 3 to 9 leading to 5
                // and 5 to 9 leading to 9, the nodes added are 3, 5 and 9.
                from = routeTable.at(from, to).next;
                if (from >= nodes.size()) {
                    break; // no way on: straight to the target
                }
                route->points().push_back(nodes[from]);
            }
        }
    }
    route->points().push_back(target);
}

// Picks the entry and exit node with the least sum of three parts: start to entry, the table's way
// between the nodes, and exit to target. 30 + 100 + 20 = 150 wins over 10 + 145 + 5 = 160. from
// and to are left alone when no pair has a way.
void NavMap::findBestNodePair(MapPoint start, MapPoint target, std::uint16_t& from, std::uint16_t& to) const
{
    struct Candidate {
        float distance;
        std::uint16_t node;
    };
    std::vector<Candidate> seenFromStart;
    std::vector<Candidate> seeingTarget;
    // Counts down, and the comparison below is strict, so the higher node index wins a tie.
    for (std::size_t c = nodes.size(); c-- > 0;) {
        const MapPoint node = nodes[c];
        if (sightBlocks.maySee(start, node) && hasLineOfSight(start, node)) {
            seenFromStart.push_back({distanceBetween(start, node), static_cast<std::uint16_t>(c)});
        }
        if (sightBlocks.maySee(node, target) && hasLineOfSight(node, target)) {
            seeingTarget.push_back({distanceBetween(node, target), static_cast<std::uint16_t>(c)});
        }
    }
    constexpr float kFar = 3.4e38f;
    float best = kFar;
    for (const Candidate& a : seenFromStart) {
        for (const Candidate& b : seeingTarget) {
            // Nodes outside the table count as kFar. Adding the two legs does not raise so large a
            // float, so the sum is not below best and such a pair is not chosen.
            const float way =
                a.node < routeTable.size && b.node < routeTable.size ? routeTable.at(a.node, b.node).distance : kFar;
            const float total = (b.distance + a.distance) + way;
            if (best > total) {
                best = total;
                from = a.node;
                to = b.node;
            }
        }
    }
}

// Tests neighbouring points pairwise; a path of fewer than two points is clear.
bool NavMap::isPathClear(const std::vector<MapPoint>& points) const
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(sightBlocks.maySee(points[i - 1], points[i]) && hasLineOfSight(points[i - 1], points[i]))) {
            return false;
        }
    }
    return true;
}

// True says that the point was on land, not that water was found: on a grid without water it stays
// where it was.
bool NavMap::snapToWater(MapPoint& point) const
{
    if (isWater(point)) {
        return false;
    }
    findNearestWater(point);
    return true;
}

// Returns false when the point was moved and true when no area took it. The search runs from the
// back, so the later of two overlapping areas decides, and the end point is not tested against
// further areas.
bool NavMap::applyRedirectArea(MapPoint& point) const
{
    for (auto area = redirectAreas.rbegin(); area != redirectAreas.rend(); ++area) {
        if (area->triggers(point.x, point.y)) {
            point = {area->endX, area->endY};
            return false;
        }
    }
    return true;
}

void NavMap::randomWaterPosition(Core::MT19937& random, MapPoint& point) const
{
    if (waterGrid.width == 0 || waterGrid.height == 0) {
        return;
    }
    // On a map that is half water, 16 tries fail about once in 65536 calls; the last try is then
    // moved to the nearest water.
    for (int attempt = 0; attempt < 16; ++attempt) {
        point.x = static_cast<std::uint16_t>(random.nextUInt32() % waterGrid.width);
        point.y = static_cast<std::uint16_t>(random.nextUInt32() % waterGrid.height);
        if (isWater(point)) {
            return;
        }
    }
    findNearestWater(point);
}

// Chooses a node, then a point on the straight line to a directly linked node, and shifts it by up
// to 3 cells on both axes. Without nodes, or with a table of another size, the point is unchanged
// and no random number is drawn.
void NavMap::randomLanePosition(Core::MT19937& random, MapPoint& point) const
{
    if (nodes.empty() || routeTable.size != nodes.size()) {
        return;
    }
    const auto g = static_cast<std::uint16_t>(random.nextUInt32() % nodes.size());
    std::vector<std::uint16_t> seen;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        // A next node equal to the destination means that no other node lies between.
        if (routeTable.at(g, i).next == i) {
            seen.push_back(static_cast<std::uint16_t>(i));
        }
    }
    point = nodes[g];
    if (!seen.empty()) {
        const MapPoint h = nodes[seen[random.nextUInt32() % seen.size()]];
        // From 0 to 1024, so both ends of the line can be met. From x = 100 towards 300, u = 256
        // gives 100 + (200 * 256 >> 10) = 150.
        const auto u = static_cast<std::int32_t>(random.nextUInt32() % 1025);
        point.x = static_cast<std::uint16_t>(point.x + ((static_cast<std::int32_t>(h.x) - point.x) * u >> 10));
        point.y = static_cast<std::uint16_t>(point.y + ((static_cast<std::int32_t>(h.y) - point.y) * u >> 10));
    }
    // The jitter stays on the grid: a point pushed past an edge would find no water.
    const auto jitter = [&random](std::int32_t value, std::int32_t size) {
        // The remainder 0 to 6 less 3 gives a shift of -3 to 3.
        const std::int32_t moved = value - 3 + static_cast<std::int32_t>(random.nextUInt32() % 7);
        return static_cast<std::uint16_t>(std::clamp(moved, 0, std::max(size - 1, 0)));
    };
    point.x = jitter(point.x, waterGrid.width);
    point.y = jitter(point.y, waterGrid.height);
    // Line and jitter can both end on land.
    if (!isWater(point)) {
        findNearestWater(point);
    }
}

namespace {

// Needs 64 bits: a difference of 65535 squares to about 4.29 billion, and two of these are added.
// Comparing squares needs no root and stays exact.
std::uint64_t squaredDistance(MapPoint a, MapPoint b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return static_cast<std::uint64_t>(dx * dx + dy * dy);
}

} // namespace

// Without lane points both outputs keep their values; of two equally near points the higher index
// wins.
void NavMap::nearestLanePoint(MapPoint point, MapPoint& lanePoint, std::uint16_t& index) const
{
    std::uint64_t best = UINT64_MAX;
    for (std::size_t i = lanePoints.size(); i-- > 0;) {
        const std::uint64_t q = squaredDistance(point, lanePoints[i]);
        if (q < best) {
            best = q;
            lanePoint = lanePoints[i];
            index = static_cast<std::uint16_t>(i);
        }
    }
}

// first becomes the nearest lane point at least d away from the point. second meets the same
// minimum and also lies more than d times the root of 2 from first: for d = 10 the squares must
// reach 100 and exceed 200. An output for which no point qualifies keeps its value.
void NavMap::pickLanePoints(std::uint32_t d, MapPoint point, MapPoint& first, MapPoint& second) const
{
    const std::uint64_t minimum = static_cast<std::uint64_t>(d) * d;
    std::uint64_t best = UINT64_MAX;
    bool found = false;
    for (std::size_t i = lanePoints.size(); i-- > 0;) {
        const std::uint64_t q = squaredDistance(point, lanePoints[i]);
        if (q >= minimum && q < best) {
            best = q;
            first = lanePoints[i];
            found = true;
        }
    }
    // The second search measures from first, so it needs one that was found.
    if (!found) {
        return;
    }
    best = UINT64_MAX;
    for (std::size_t i = lanePoints.size(); i-- > 0;) {
        const std::uint64_t q = squaredDistance(point, lanePoints[i]);
        if (q >= minimum && q < best && squaredDistance(first, lanePoints[i]) > 2 * minimum) {
            best = q;
            second = lanePoints[i];
        }
    }
}

// Walks from start towards target and, where the way is blocked, pulls target back to the cell of
// the step before. The target cell itself is not tested, and a start on land leaves the target as
// it is.
void NavMap::clipToWater(MapPoint start, MapPoint& target) const
{
    if (!isWater(start)) {
        return;
    }
    const std::int64_t dx = static_cast<std::int64_t>(target.x) - start.x;
    const std::int64_t dy = static_cast<std::int64_t>(target.y) - start.y;
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    if (n == 0) {
        return;
    }
    // Cells in 16.16 fixed point: for dx = 4 and dy = 2 there are n = 4 steps of 65536 in x and
    // 32768, half a cell, in y.
    const std::int64_t stepX = dx * 65536 / n;
    const std::int64_t stepY = dy * 65536 / n;
    // Half a cell is added so that the walk starts at the centre.
    std::int64_t fx = static_cast<std::int64_t>(start.x) * 65536 + 32768;
    std::int64_t fy = static_cast<std::int64_t>(start.y) * 65536 + 32768;
    for (std::int64_t i = 1; i < n; ++i) {
        const std::int64_t previousX = fx;
        const std::int64_t previousY = fy;
        fx += stepX;
        fy += stepY;
        const auto cellX = static_cast<std::uint32_t>(fx >> 16);
        const auto cellY = static_cast<std::uint32_t>(fy >> 16);
        // The cell beside the step, moved along the longer axis alone. The walk stops just when
        // this cell and the new one are both land, so it can slip past a corner.
        const bool corner = xMajor ? isWaterCell(cellX, static_cast<std::uint32_t>(previousY >> 16))
                                   : isWaterCell(static_cast<std::uint32_t>(previousX >> 16), cellY);
        if (!isWaterCell(cellX, cellY) && !corner) {
            target = {static_cast<std::uint16_t>(previousX >> 16), static_cast<std::uint16_t>(previousY >> 16)};
            return;
        }
    }
}

// Divides the map into 10 columns and 5 rows of 103 cells. (500, 250) lies in column 4 and row 2,
// which gives ID_SEAMAP_POS24.
const char* seaAreaTextKey(MapPoint point)
{
    // Built on the first call and kept, so the returned pointers stay valid. A key fills its 16
    // bytes exactly: 13 letters, 2 digits and the closing zero.
    static const std::array<std::array<char, 16>, 50> kKeys = [] {
        std::array<std::array<char, 16>, 50> keys{};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::snprintf(keys[i].data(), keys[i].size(), "ID_SEAMAP_POS%02u", static_cast<unsigned>(i));
        }
        return keys;
    }();
    // The limits keep the index in the table: 1024 / 103 = 9 and 512 / 103 = 4, so at most 49.
    const std::uint32_t column = std::min<std::uint32_t>(point.x, 1024) / 103;
    const std::uint32_t row = std::min<std::uint32_t>(point.y, 512) / 103;
    return kKeys[row * 10 + column].data();
}

Core::RefPtr<Database::Route> createRoute() { return Core::makeRef<Database::Route>(); }

bool NavMap::isInRedirectArea(MapPoint p) const
{
    return std::any_of(redirectAreas.begin(), redirectAreas.end(),
                       [p](const NavRedirectArea& area) { return area.triggers(p.x, p.y); });
}

// Derives the blocked bits anew: the old words are cleared first, then the lane points inside a
// redirect area are set. changedBlockedWords collects one bit per touched word, also for a word
// that ends up with its old value.
void NavMap::markBlockedLanePoints()
{
    for (std::size_t word = 0; word < blockedLanePoints.size(); ++word) {
        if (blockedLanePoints[word] != 0) {
            blockedLanePoints[word] = 0;
            changedBlockedWords |= static_cast<std::uint8_t>(1u << word);
        }
    }
    // Points from kBlockableLanePoints on have no bit. Point 40 is bit 8 of word 1 and sets bit 1
    // of changedBlockedWords.
    for (std::uint32_t i = 0; i < lanePoints.size() && i < kBlockableLanePoints; ++i) {
        if (!isInRedirectArea(lanePoints[i])) {
            continue;
        }
        const std::uint32_t mask = 1u << (i % 32);
        if ((blockedLanePoints[i / 32] & mask) == 0) {
            changedBlockedWords |= static_cast<std::uint8_t>(1u << (i / 32));
        }
        blockedLanePoints[i / 32] |= mask;
    }
}

namespace {
// Stands ahead of the body; loadCache has to consume one byte for it before readBody.
constexpr std::uint8_t kMarker = 0;
}

// Uses the same field list as readBody, so both sides agree on the order.
void NavMap::writeBody(Serialization::BinaryOutArchive& archive) const
{
    Serialization::FieldWriter writer(archive);
    fields(*this, writer, kTypeVersion);
}

void NavMap::readBody(Serialization::BinaryInArchive& archive)
{
    Serialization::FieldReader reader(archive);
    fields(*this, reader, kTypeVersion);
}

std::vector<std::uint8_t> NavMap::saveCache() const
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream, Serialization::BinaryOutArchive::Delivery::Staged);
    archive.saveScalar(kMarker);
    writeBody(archive);
    archive.finish();
    return bytes;
}

void NavMap::loadCache(const std::uint8_t* bytes, std::size_t size, const char* path)
{
    kit::MemoryStreamReader stream(bytes, size);
    Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
    archive.loadScalar<std::uint8_t>();
    readBody(archive);
    // Tested before the contents, as a broken read could leave the nodes empty and lead to the
    // wrong message.
    if (archive.failed()) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::loadCache", "%s is damaged: %s at byte %llu", path,
                   archive.result().describe(), static_cast<unsigned long long>(archive.result().offset()));
    }
    // Without nodes the load would ask for the file again on every step.
    if (nodes.empty()) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::loadCache", "%s holds no navigation nodes", path);
    }
    // The lookups compute positions from these sizes without comparing them to the arrays. A water
    // grid of 640 x 512, for example, must have 20 words per row and 10240 words in all.
    const bool consistent =
        nodes.size() <= kMaxNodes && routeTable.size == nodes.size() &&
        routeTable.entries.size() == static_cast<std::size_t>(routeTable.size) * routeTable.size &&
        waterGrid.wordsPerRow == (waterGrid.width + 31u) / 32u &&
        waterGrid.bits.size() == static_cast<std::size_t>(waterGrid.wordsPerRow) * waterGrid.height &&
        sightBlocks.blocksX == (sightBlocks.width + 31u) / 32u && sightBlocks.blocksY == (sightBlocks.height + 31u) / 32u &&
        sightBlocks.wordsPerRow == (sightBlocks.blockCount() + 31u) / 32u &&
        sightBlocks.bits.size() == static_cast<std::size_t>(sightBlocks.blockCount()) * sightBlocks.wordsPerRow;
    if (!consistent) {
        CORE_ERROR(kErrorCode, "Shared::NavMap::loadCache", "%s has sizes that do not match its arrays", path);
    }
}

} // namespace Shared
