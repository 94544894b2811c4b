/*
 * Turns the Geography into a grid of land, water, node and lane cells, tests it and writes it out.
 * generate() lays down land first, then nodes, then lane points, and last gathers the nodes into
 * m_nodes, on which check() relies. sees() is the line-of-sight walk that check() uses to prove
 * the nodes form one graph. bitmap() stores the cell kinds as colours, while riverIni() reads the
 * river towns straight from the Geography.
 */
#include "SeaMap.h"

#include "Geography.h"
#include "IniText.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Worldgen {

namespace {

constexpr int kNodeSpacingX = 40;
constexpr int kNodeSpacingY = 32;
// A clearance of 3 asks for a 7 by 7 square without land around the cell.
constexpr int kNodeClearance = 3;
constexpr int kLaneSpacing = 128;
// Every harbour has a lane point for the raids within this many cells (squared distance below its
// square); one the grid leaves without gets its own, at most kHarbourLaneSpread cells out.
constexpr int kHarbourLaneReach = 30;
// Smaller than the reach on purpose of the rule above: a point at most 20 cells out has a squared
// distance of 400 or less, below 900, so hasLaneNear finds it afterwards.
constexpr int kHarbourLaneSpread = 20;

int squaredDistance(int x0, int y0, int x1, int y1) { return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0); }

} // namespace

SeaMap SeaMap::generate()
{
    const Geography& world = Geography::world();
    SeaMap map;
    map.m_width = World::kSeaMapWidth;
    map.m_height = World::kSeaMapHeight;
    // Every cell begins as water, and the loop below marks just the land.
    map.m_cells.assign(static_cast<std::size_t>(map.m_width) * static_cast<std::size_t>(map.m_height), Water);
    for (int y = 0; y < map.m_height; ++y) {
        for (int x = 0; x < map.m_width; ++x) {
            if (world.isLand(x, y)) {
                map.at(x, y) = Land;
            }
        }
    }

    // Nodes on a grid over open water, one at every harbour, and one outside each river's mouth.
    for (int y = kNodeSpacingY / 2; y < map.m_height; y += kNodeSpacingY) {
        for (int x = kNodeSpacingX / 2; x < map.m_width; x += kNodeSpacingX) {
            if (map.openWater(x, y, kNodeClearance)) {
                map.at(x, y) = Node;
            }
        }
    }
    // A harbour becomes a node without any clearance, since it may lie close to the shore. One on
    // land is skipped here and reported by check().
    for (const TownPlace& town : world.towns()) {
        if (map.isWater(town.approach.x, town.approach.y)) {
            map.at(town.approach.x, town.approach.y) = Node;
        }
    }
    for (const Worldgen::Cell cell : world.passageNodes()) {
        if (map.isWater(cell.x, cell.y)) {
            map.at(cell.x, cell.y) = Node;
        }
    }
    for (int y = kLaneSpacing / 2; y < map.m_height; y += kLaneSpacing / 2) {
        for (int x = kLaneSpacing / 2 + 16; x < map.m_width; x += kLaneSpacing) {
            // Lane columns (80, 208, ...) are multiples of 8 and grid node columns (20, 60, ...)
            // are not, so the two grids don't meet. The test for plain water keeps harbour and
            // passage nodes from being overwritten.
            if (map.openWater(x, y, kNodeClearance) && map.at(x, y) == Water) {
                map.at(x, y) = Lane;
            }
        }
    }
    // Runs after the lane grid, so a harbour gets its own point just where the grid left none
    // near. A point added for one town also counts for the towns after it, so the order of towns
    // can change the result.
    for (const TownPlace& town : world.towns()) {
        map.addHarbourLane(town);
    }
    // Gathered from the finished grid, so a cell marked twice is listed once. The order is by row,
    // then column.
    for (int y = 0; y < map.m_height; ++y) {
        for (int x = 0; x < map.m_width; ++x) {
            if (map.at(x, y) == Node) {
                map.m_nodes.push_back({x, y});
            }
        }
    }
    return map;
}

// The scanned square is clipped to the map because at() is called without a bounds test. The
// distance must be below reach: with 30, a lane exactly 30 cells away (900 against 900) does not
// count.
bool SeaMap::hasLaneNear(int x, int y, int reach) const
{
    for (int ly = std::max(0, y - reach); ly <= std::min(m_height - 1, y + reach); ++ly) {
        for (int lx = std::max(0, x - reach); lx <= std::min(m_width - 1, x + reach); ++lx) {
            if (at(lx, ly) == Lane && squaredDistance(x, y, lx, ly) < reach * reach) {
                return true;
            }
        }
    }
    return false;
}

// The water cell within reach of the harbour that lies farthest from the town's site (the first in
// row order among equals), in the most open water there is around the harbour.
void SeaMap::addHarbourLane(const TownPlace& town)
{
    const Cell harbour = town.approach;
    if (hasLaneNear(harbour.x, harbour.y, kHarbourLaneReach)) {
        return;
    }
    // Openness comes before distance: the first clearance with any candidate ends the search, even
    // if a tighter cell lies farther out. If clearance 0 finds none either, no lane is added.
    for (int clearance = kNodeClearance; clearance >= 0; --clearance) {
        int bestX = -1;
        int bestY = -1;
        int farthest = -1;
        for (int dy = -kHarbourLaneSpread; dy <= kHarbourLaneSpread; ++dy) {
            for (int dx = -kHarbourLaneSpread; dx <= kHarbourLaneSpread; ++dx) {
                const int x = harbour.x + dx;
                const int y = harbour.y + dy;
                // isWater comes first as it also rejects cells off the map, which at() must not be
                // given. The test for plain water spares nodes and existing lanes, the harbour's
                // own node among them.
                if (dx * dx + dy * dy > kHarbourLaneSpread * kHarbourLaneSpread || !isWater(x, y) ||
                    at(x, y) != Water || !openWater(x, y, clearance)) {
                    continue;
                }
                const int away = squaredDistance(town.site.x, town.site.y, x, y);
                if (away > farthest) {
                    farthest = away;
                    bestX = x;
                    bestY = y;
                }
            }
        }
        if (farthest >= 0) {
            at(bestX, bestY) = Lane;
            return;
        }
    }
}

// Cells off the map count as not water, so a cell nearer to the edge than the radius fails. Radius
// 0 tests the cell alone.
bool SeaMap::openWater(int x, int y, int radius) const
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!isWater(x + dx, y + dy)) {
                return false;
            }
        }
    }
    return true;
}

// Nodes and lanes count as water too, as they are markings on it.
bool SeaMap::isWater(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_width && y < m_height && at(x, y) != Land;
}

// The game's walk: 16.16 fixed point from the cell's centre, a land step passes by a water corner.
bool SeaMap::sees(int x0, int y0, int x1, int y1) const
{
    if (!isWater(x0, y0) || !isWater(x1, y1)) {
        return false;
    }
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    // The same cell or a direct neighbour, diagonal ones included, is seen without looking at the
    // corners between.
    if (n <= 1) {
        return true;
    }
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // One step moves a full cell on the longer axis and a fraction on the other. From (0,0) to
    // (4,2) the steps are 65536 and 32768, and the cells between are (1,1), (2,1) and (3,2).
    const std::int64_t stepX = dx * 65536 / n;
    const std::int64_t stepY = dy * 65536 / n;
    std::int64_t fx = static_cast<std::int64_t>(x0) * 65536 + 32768;
    std::int64_t fy = static_cast<std::int64_t>(y0) * 65536 + 32768;
    // Stops before n because the end cell was tested at the top.
    for (std::int64_t i = 1; i < n; ++i) {
        const std::int64_t px = fx;
        const std::int64_t py = fy;
        fx += stepX;
        fy += stepY;
        if (isWater(static_cast<int>(fx >> 16), static_cast<int>(fy >> 16))) {
            continue;
        }
        // The corner is the new cell on the longer axis with the old one on the other. If (1,1) is
        // land on the way from (0,0), (1,0) must be water. When the shorter axis did not change,
        // the corner is the land cell itself and the view is blocked.
        const bool corner = xMajor ? isWater(static_cast<int>(fx >> 16), static_cast<int>(py >> 16))
                                   : isWater(static_cast<int>(px >> 16), static_cast<int>(fy >> 16));
        if (!corner) {
            return false;
        }
    }
    return true;
}

// An empty list means that no problem was found; the tests go on after a failure so that one run
// reports them all.
std::vector<std::string> SeaMap::check() const
{
    std::vector<std::string> problems;
    // Bitmap rows are padded to 4 bytes. With such a width, three bytes per pixel already fill
    // whole groups of four, and bitmap() writes no padding.
    if (m_width % 4 != 0) {
        problems.push_back("the width is not a multiple of 4");
    }
    const auto& towns = Geography::world().towns();
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const Worldgen::Cell cell = towns[i].approach;
        if (!isWater(cell.x, cell.y)) {
            problems.push_back(format("town %zu: its sea cell (%d, %d) is land", i, cell.x, cell.y));
            // Nothing is seen from land, so going on would report the same town twice.
            continue;
        }
        // A harbour that is itself a node passes by seeing itself; whether it is joined to the
        // others is settled by the search below.
        const bool seen = std::any_of(m_nodes.begin(), m_nodes.end(),
                                      [&](const Point& node) { return sees(cell.x, cell.y, node.x, node.y); });
        if (!seen) {
            problems.push_back(format("town %zu: its sea cell (%d, %d) sees no node", i, cell.x, cell.y));
        }
    }
    for (const std::string& problem : Geography::world().problems()) {
        problems.push_back(problem);
    }
    // One graph: every node reached from the first over lines of sight.
    std::vector<bool> reached(m_nodes.size(), false);
    // The nodes still to be expanded. A node is marked when it is pushed, so it enters the list
    // once and the search ends.
    std::vector<std::size_t> open;
    if (!m_nodes.empty()) {
        reached[0] = true;
        open.push_back(0);
    }
    while (!open.empty()) {
        const std::size_t from = open.back();
        open.pop_back();
        for (std::size_t to = 0; to < m_nodes.size(); ++to) {
            if (!reached[to] && sees(m_nodes[from].x, m_nodes[from].y, m_nodes[to].x, m_nodes[to].y)) {
                reached[to] = true;
                open.push_back(to);
            }
        }
    }
    const auto unreached = std::count(reached.begin(), reached.end(), false);
    // Without nodes nothing is unreached, so the empty case has to be asked for separately.
    if (m_nodes.empty() || unreached != 0) {
        problems.push_back(format("%zu nodes, %d not joined to the first", m_nodes.size(), static_cast<int>(unreached)));
    }
    return problems;
}

std::string SeaMap::bitmap() const
{
    std::string bytes(54, '\0');
    // Writes the value low byte first, as the bitmap header wants it.
    auto put32 = [&bytes](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
    };
    const auto pixelBytes = static_cast<std::uint32_t>(m_width * m_height * 3);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // File size, start of the pixels (14 + 40 = 54 header bytes) and size of the info header.
    // Fields not set here stay zero, which for the compression field means none.
    put32(2, 54 + pixelBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(m_width));
    put32(22, static_cast<std::uint32_t>(m_height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, pixelBytes);
    bytes.reserve(54 + pixelBytes);
    // A positive height in the header means the bottom row comes first, hence the loop from the
    // last row up.
    for (int y = m_height - 1; y >= 0; --y) {
        for (int x = 0; x < m_width; ++x) {
            // Blue, green, red: land is a sandy colour, water black.
            switch (at(x, y)) {
            case Land: bytes.append("\x60\xA0\xC8", 3); break;
            case Water: bytes.append(3, '\0'); break;
            // The length is given because the colour starts with a zero byte, at which a plain C
            // string would end. Nodes come out green and lanes blue.
            case Node: bytes.append("\x00\xFF\x00", 3); break;
            case Lane: bytes.append("\xFF\x00\x00", 3); break;
            }
        }
    }
    return bytes;
}

std::string SeaMap::riverIni() const
{
    IniText ini;
    ini.comment("River redirects: a ship that may not sail rivers and is sent into Center (x0, y0, x1, y1) is sent"
                " to EndPos, outside the river's mouth, instead; Area is the river's stretch. Written by"
                " scripts/worldgen.");
    // Counts river towns alone, so section numbers have no gaps and differ from town numbers:
    // rivers at towns 0 and 3 become River0 and River1.
    int river = 0;
    for (const TownPlace& town : Geography::world().towns()) {
        if (!town.river) {
            continue;
        }
        ini.section(format("River%d", river++));
        const auto& area = town.riverArea;
        const auto& trigger = town.riverTrigger;
        ini.keyInts("Area", {area[0], area[1], area[2], area[3]});
        ini.keyInts("Center", {trigger[0], trigger[1], trigger[2], trigger[3]});
        ini.keyInts("EndPos", {town.mouth.x, town.mouth.y});
    }
    return ini.text();
}

} // namespace Worldgen
