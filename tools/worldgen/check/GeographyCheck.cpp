// The map of a committed world: the navigation image read and classified as the program reads it,
// and the towns, rivers, land ways and hideout sites of the rule-table files set against it.
#include "WorldFiles.h"

#include "core/RefPtr.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/ReadBitmap24.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <map>

namespace WorldCheck {

namespace {

// A town's harbour lies this many cells (the larger of the two distances) from its site.
constexpr int kHarbourNearest = 3;
constexpr int kHarbourFarthest = 12;
// A highway starts and ends this close to its towns, and its points lie at most this far apart.
constexpr int kWayEndReach = 3;
constexpr int kWayPointGap = 24;
// A hideout lies in water at most this far from land.
constexpr int kHideoutReach = 4;
// The raids look for sea points this close to a town (a squared distance below its square) among
// the first of the navigation image's sea points.
constexpr int kRaidPointReach = 30;
constexpr std::size_t kRaidPointsNearTowns = 250;

using Shared::MapPoint;

// A diagonal step counts as one cell, so (10, 10) to (13, 18) is max(3, 8) = 8.
int chebyshev(MapPoint a, MapPoint b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Turns numbers from the rule tables into a cell. Both are clamped before the cast, because
// converting a double outside the 16-bit range is undefined; fractions are cut off. So -5 gives 0,
// 12.9 gives 12 and 70000 gives 65535.
MapPoint point(double x, double y)
{
    return {static_cast<std::uint16_t>(std::clamp(x, 0.0, 65535.0)), static_cast<std::uint16_t>(std::clamp(y, 0.0, 65535.0))};
}

// One town as townlist.ini and townpos.ini describe it together. The defaults matter: a town that
// could not be read may stay in the list in this state, with region 0.
struct Town {
    MapPoint site{0, 0};
    MapPoint harbour{0, 0};
    int region = 0;
    bool river = false;
    // Only checkRaidPoints asks this; checkTowns and checkSea test the harbour cell of every town.
    bool hasHarbour = true;
};

// Runs the checks over one world and gathers what they find as lines of text. The steps share
// state: readMap fills the map, its size and m_sees, readTowns fills m_towns, and checkSea leaves
// m_mainSea for the river and hideout checks. A finding does not stop the run, except when the map
// gives nothing to work with.
class Geography {
public:
    // Keeps a reference to the files, so they must outlive this object.
    Geography(const WorldFiles& files) : m_files(files), m_map(Core::makeRef<Shared::NavMapCreator>()) {}

    // Meant to be called once per object: the problems pile up in a member, so a second call would
    // report them again.
    std::vector<std::string> check()
    {
        // Without nodes no later check has anything to stand on, so the list ends with this one
        // problem.
        if (!readMap()) {
            return m_problems;
        }
        readTowns();
        checkTowns();
        // Must run before checkRivers and checkHideouts: both go through seesMainSea, which
        // indexes m_mainSea, and that is empty until this call.
        checkSea();
        checkRaidPoints();
        checkRivers();
        checkWays();
        checkHideouts();
        return m_problems;
    }

private:
    bool water(MapPoint p) const { return m_map->isWaterCell(p.x, p.y); }
    // The bounds come first, so a cell off the image is not land. A town placed off the map is
    // therefore reported as lying in water.
    bool land(MapPoint p) const { return p.x < m_width && p.y < m_height && !water(p); }

    void problem(std::string what) { m_problems.push_back(std::move(what)); }

    bool readMap()
    {
        const auto& bytes = m_files.navigationImage();
        const Shared::BitmapReadResult read = Shared::readBitmap24(bytes.data(), bytes.size());
        // The order matters: the image is classified only if it was read, and the nodes are looked
        // at only once it is classified. A null result from classify counts as success. At least
        // one node is needed because checkSea starts its walk at node 0.
        if (!read.ok() || m_map->classify(read.image) != nullptr || m_map->nodes.empty()) {
            problem("map.bmp: the navigation image cannot be read or holds no nodes");
            return false;
        }
        m_width = read.image.width;
        m_height = read.image.height;
        const auto width = m_files.number("seamapdata.ini", "Gui", "SeaMapWidth");
        const auto height = m_files.number("seamapdata.ini", "Gui", "SeaMapHeight");
        // Another size is reported but does not end the run; the later checks go on with the size
        // of the image itself.
        if (!width || !height || *width != m_width || *height != m_height) {
            problem(format("map.bmp: %u x %u cells, but seamapdata.ini gives the sea map another size", m_width, m_height));
        }
        // Which node each node sees, once: the sea graph of the routes.
        const std::size_t count = m_map->nodes.size();
        // Row is the node looking, column the node looked at. Both directions are kept because
        // checkSea does not take sight to be mutual, and its two walks then need only lookups
        // instead of repeated sight tests.
        m_sees.assign(count, std::vector<bool>(count, false));
        for (std::size_t from = 0; from < count; ++from) {
            for (std::size_t to = 0; to < count; ++to) {
                m_sees[from][to] = m_map->hasLineOfSight(m_map->nodes[from], m_map->nodes[to]);
            }
        }
        return true;
    }

    void readTowns()
    {
        // A missing count reads as zero and ends in the "no towns" problem below.
        const int count = static_cast<int>(m_files.number("townlist.ini", "Data", "towns").value_or(0));
        for (int i = 0; i < count; ++i) {
            Town town;
            const auto line = m_files.numbers("townlist.ini", "Data", format("Town%d", i));
            const auto harbourX = m_files.number("townpos.ini", format("Stadt%d", i), "AnfahrtXPos");
            const auto harbourY = m_files.number("townpos.ini", format("Stadt%d", i), "AnfahrtYPos");
            if (!line || line->size() < 2 || !harbourX || !harbourY) {
                problem(format("town %d: townlist.ini or townpos.ini lacks its site or harbour", i));
                continue;
            }
            town.site = point((*line)[0], (*line)[1]);
            town.harbour = point(*harbourX, *harbourY);
            town.region = static_cast<int>(m_files.number("townpos.ini", format("Stadt%d", i), "Region").value_or(0));
            town.river = m_files.number("townpos.ini", format("Stadt%d", i), "AmFluss").value_or(0) != 0;
            town.hasHarbour = m_files.number("townpos.ini", format("Stadt%d", i), "NoHarbour").value_or(0) == 0;
            const auto symbol = m_files.numbers("townpos.ini", format("Stadt%d", i), "StadtSymbolPos");
            // The first and third numbers are the map's x and y; the middle one is not compared.
            // Both sides have passed through point(), so 12.9 and 12 agree. A mismatch is
            // reported, yet the town is kept.
            if (!symbol || symbol->size() != 3 || point((*symbol)[0], (*symbol)[2]) != town.site) {
                problem(format("town %d: townpos.ini puts its symbol elsewhere than its site in townlist.ini", i));
            }
            // Keeps the index equal to the town's number even after a skipped town. If town 1 is
            // skipped and town 2 is good, the list grows to three and entry 1 stays a default
            // Town, whose region 0 checkTowns reports again.
            m_towns.resize(static_cast<std::size_t>(i) + 1);
            m_towns[static_cast<std::size_t>(i)] = town;
        }
        if (m_towns.empty()) {
            problem("townlist.ini: no towns");
        }
    }

    void checkTowns()
    {
        // A town's region is the region whose towns lie nearest: nearer its own region's middle
        // than any other region's.
        std::map<int, std::pair<double, double>> middle;
        // Towns per region, filled in step with the sums in middle, so a region found there has at
        // least one member.
        std::map<int, int> members;
        for (const Town& town : m_towns) {
            middle[town.region].first += town.site.x;
            middle[town.region].second += town.site.y;
            ++members[town.region];
        }
        for (auto& [region, sum] : middle) {
            // The sums become averages, with no division by zero: sites at x 10, 20 and 60 give a
            // middle of 30.
            sum.first /= members[region];
            sum.second /= members[region];
        }
        for (std::size_t i = 0; i < m_towns.size(); ++i) {
            const Town& town = m_towns[i];
            if (!land(town.site)) {
                problem(format("town %zu: its site (%u, %u) lies in water", i, town.site.x, town.site.y));
            }
            if (!water(town.harbour)) {
                problem(format("town %zu: its harbour (%u, %u) lies on land", i, town.harbour.x, town.harbour.y));
            }
            const int distance = chebyshev(town.site, town.harbour);
            if (distance < kHarbourNearest || distance > kHarbourFarthest) {
                problem(format("town %zu: its harbour lies %d cells from its site (%d to %d wanted)", i, distance,
                             kHarbourNearest, kHarbourFarthest));
            }
            // The comparison of regions below is skipped for such a town, since its region number
            // means nothing.
            if (town.region < 1 || town.region > 7) {
                problem(format("town %zu: region %d is not one of 1 to 7", i, town.region));
                continue;
            }
            // The regions passed in are already keys of middle, so the lookup adds no entry.
            const auto away = [&](int region) {
                return std::hypot(town.site.x - middle[region].first, town.site.y - middle[region].second);
            };
            for (const auto& [region, centre] : middle) {
                // A lone town is its own region's middle, at distance 0, so nothing can lie
                // nearer. Equal distances pass.
                if (region != town.region && members[town.region] > 1 && away(region) < away(town.region)) {
                    problem(format("town %zu: it lies nearer the towns of region %d than those of its region %d", i,
                                 region, town.region));
                    // One report per town is enough. The map runs in ascending order, so the
                    // region named is the lowest-numbered one that is nearer, not necessarily the
                    // nearest.
                    break;
                }
            }
        }
    }

    // The nodes reached from the first and reaching it form the sea of the routes; every harbour
    // sets out to one of them and is reached from one, so a ship gets from any town to any other.
    void checkSea()
    {
        const std::size_t count = m_map->nodes.size();
        // Starts full and is cut down by each of the two walks. What remains can be reached from
        // node 0 and can reach it, so any two of these nodes reach each other by way of node 0.
        std::vector<bool> main(count, true);
        // The first walk follows sight outwards from node 0, the second follows it backwards. If
        // node 0 sees node 1 but nothing leads back, the first walk finds node 1, the second does
        // not, and it drops out of main.
        for (const bool forward : {true, false}) {
            std::vector<bool> reached(count, false);
            std::vector<std::size_t> open{0};
            reached[0] = true;
            while (!open.empty()) {
                const std::size_t at = open.back();
                open.pop_back();
                for (std::size_t next = 0; next < count; ++next) {
                    if (!reached[next] && (forward ? m_sees[at][next] : m_sees[next][at])) {
                        // Marked when pushed, not when popped, so a node enters the stack only
                        // once.
                        reached[next] = true;
                        open.push_back(next);
                    }
                }
            }
            const auto apart = std::count(reached.begin(), reached.end(), false);
            if (apart != 0) {
                problem(format("map.bmp: %d of %zu sea nodes cannot %s the first", static_cast<int>(apart), count,
                             forward ? "be reached from" : "reach"));
            }
            for (std::size_t i = 0; i < count; ++i) {
                main[i] = main[i] && reached[i];
            }
        }
        for (std::size_t i = 0; i < m_towns.size(); ++i) {
            const MapPoint harbour = m_towns[i].harbour;
            bool out = false;
            bool in = false;
            for (std::size_t node = 0; node < count; ++node) {
                // Out and in may be met by different nodes, since the nodes of main are all joined
                // to each other. Once one is found, the short circuit spares the remaining sight
                // tests.
                out = out || (main[node] && m_map->hasLineOfSight(harbour, m_map->nodes[node]));
                in = in || (main[node] && m_map->hasLineOfSight(m_map->nodes[node], harbour));
            }
            if (!out || !in) {
                problem(format("town %zu: no sea route can reach its harbour (%u, %u)", i, harbour.x, harbour.y));
            }
        }
        // The local is not used after this; from here on seesMainSea reads the member.
        m_mainSea = std::move(main);
    }

    // Every harbour has a sea point near it for the raids to make for.
    void checkRaidPoints()
    {
        const auto& points = m_map->lanePoints;
        // Keeps the end of the search inside the list when the map has fewer points than the
        // limit.
        const std::size_t tested = std::min(points.size(), kRaidPointsNearTowns);
        for (std::size_t i = 0; i < m_towns.size(); ++i) {
            const MapPoint harbour = m_towns[i].harbour;
            const bool near = std::any_of(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(tested),
                                          [&](MapPoint p) {
                                              const int dx = p.x - harbour.x;
                                              const int dy = p.y - harbour.y;
                                              // The limit itself is outside: 29 cells straight
                                              // away gives 841 and passes, 30 gives 900 and does
                                              // not.
                                              return dx * dx + dy * dy < kRaidPointReach * kRaidPointReach;
                                          });
            if (m_towns[i].hasHarbour && !near) {
                problem(format("town %zu: no sea point lies within %d cells of its harbour (%u, %u)", i,
                               kRaidPointReach, harbour.x, harbour.y));
            }
        }
    }

    void checkRivers()
    {
        if (Core::IniDocument* river = m_files.document("river.ini")) {
            m_map->readRedirectAreas(Shared::IniValues(*river));
        }
        // Both ends of each range belong to the area. Mind the argument order: both x bounds, then
        // both y bounds.
        const auto inside = [](MapPoint p, std::uint16_t x0, std::uint16_t x1, std::uint16_t y0, std::uint16_t y1) {
            return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
        };
        std::size_t rivers = 0;
        for (std::size_t i = 0; i < m_towns.size(); ++i) {
            if (!m_towns[i].river) {
                continue;
            }
            ++rivers;
            const bool served = std::any_of(m_map->redirectAreas.begin(), m_map->redirectAreas.end(), [&](const auto& area) {
                return inside(m_towns[i].site, area.triggerX0, area.triggerX1, area.triggerY0, area.triggerY1);
            });
            if (!served) {
                problem(format("river.ini: no river area holds river town %zu", i));
            }
        }
        // Catches what the search above lets through: two river towns inside one area are both
        // served, but two towns against one area is reported here. Only the totals are compared.
        if (rivers != m_map->redirectAreas.size()) {
            problem(format("river.ini: %zu river areas for %zu river towns", m_map->redirectAreas.size(), rivers));
        }
        for (std::size_t r = 0; r < m_map->redirectAreas.size(); ++r) {
            const auto& area = m_map->redirectAreas[r];
            bool river = false;
            // The counters are wider than the 16-bit bounds; a 16-bit counter would wrap at 65535
            // and never pass such a bound. An area whose first bound exceeds its last has no cells
            // and so is reported as dry.
            for (std::uint32_t y = area.triggerY0; y <= area.triggerY1 && !river; ++y) {
                for (std::uint32_t x = area.triggerX0; x <= area.triggerX1 && !river; ++x) {
                    river = water(point(x, y));
                }
            }
            if (!river) {
                problem(format("river.ini: River%zu's Center holds no water of a river", r));
            }
            const MapPoint end{area.endX, area.endY};
            const bool open = water(end) && seesMainSea(end);
            if (!open || inside(end, area.triggerX0, area.triggerX1, area.triggerY0, area.triggerY1)) {
                problem(format("river.ini: River%zu's EndPos (%u, %u) is not open sea outside the river", r, end.x, end.y));
            }
        }
    }

    // Whether a ship at the cell can sail to a node of the routes' sea and back.
    bool seesMainSea(MapPoint cell) const
    {
        for (std::size_t node = 0; node < m_map->nodes.size(); ++node) {
            // The cheap flag is tested before the sight lines. One and the same node must see the
            // cell and be seen from it, a stricter demand than checkSea makes of harbours.
            if (m_mainSea[node] && m_map->hasLineOfSight(cell, m_map->nodes[node]) &&
                m_map->hasLineOfSight(m_map->nodes[node], cell)) {
                return true;
            }
        }
        return false;
    }

    // Pieces of land (cells joined side by side or corner to corner), by cell.
    std::vector<int> landPieces() const
    {
        // Indexed row by row as y * width + x; at width 100 the cell (5, 2) is 205. The value -1
        // marks water, and during the fill also land not yet visited.
        std::vector<int> piece(static_cast<std::size_t>(m_width) * m_height, -1);
        int next = 0;
        for (std::uint32_t y = 0; y < m_height; ++y) {
            for (std::uint32_t x = 0; x < m_width; ++x) {
                if (water(point(x, y)) || piece[y * m_width + x] >= 0) {
                    continue;
                }
                // An open list in place of recursion, so a large continent cannot exhaust the call
                // stack.
                std::vector<MapPoint> open{point(x, y)};
                piece[y * m_width + x] = next;
                while (!open.empty()) {
                    const MapPoint at = open.back();
                    open.pop_back();
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = at.x + dx;
                            const int ny = at.y + dy;
                            // Tested on signed values, because point() would turn -1 into 0 and so
                            // into a real cell.
                            if (nx < 0 || ny < 0 || nx >= static_cast<int>(m_width) || ny >= static_cast<int>(m_height)) {
                                continue;
                            }
                            const std::size_t cell = static_cast<std::size_t>(ny) * m_width + static_cast<std::size_t>(nx);
                            // The middle of the 3 by 3 block is the cell itself, which is already
                            // numbered and so skipped here.
                            if (piece[cell] < 0 && !water(point(nx, ny))) {
                                piece[cell] = next;
                                open.push_back(point(nx, ny));
                            }
                        }
                    }
                }
                ++next;
            }
        }
        return piece;
    }

    void checkWays()
    {
        // Groups of towns joined by ways: each entry points towards its group's root, and a root
        // points to itself. At first every town is a group of its own.
        std::vector<std::size_t> root(m_towns.size());
        std::iota(root.begin(), root.end(), 0);
        const auto find = [&root](std::size_t i) {
            while (root[i] != i) {
                // Shortens the path while climbing it. With 3 to 2 to 1 to 0, find(3) points 3 at
                // 1, moves to 1 and then to 0.
                i = root[i] = root[root[i]];
            }
            return i;
        };
        for (int k = 1;; ++k) {
            const auto way = m_files.numbers("townlist.ini", "Countrytowns", format("countryway%02d", k));
            if (!way) {
                // The first missing number ends the list, so the ways must be numbered from 1
                // without a gap.
                break;
            }
            // A line without exactly nine values gets -1 for both towns and falls into the report
            // below.
            const int a = way->size() == 9 ? static_cast<int>((*way)[0]) : -1;
            const int b = way->size() == 9 ? static_cast<int>((*way)[1]) : -1;
            const int count = static_cast<int>(m_towns.size());
            if (a < 0 || b < 0 || a >= count || b >= count || a == b) {
                problem(format("townlist.ini: countryway%02d does not join two towns", k));
                continue;
            }
            const Town& townA = m_towns[static_cast<std::size_t>(a)];
            const Town& townB = m_towns[static_cast<std::size_t>(b)];
            if ((*way)[2] != townA.region || (*way)[3] != townB.region) {
                problem(format("townlist.ini: countryway%02d gives other regions than its towns'", k));
            }
            // Ways count from 1 and highway sections from 0: countryway01 is drawn by highway00.
            const std::string section = format("highway%02d", k - 1);
            std::vector<MapPoint> points;
            for (int p = 0; p < 255; ++p) {
                const auto at = m_files.numbers("highway.ini", section, format("pos%02d", p));
                // The first missing or malformed point ends the highway; points after it are not
                // seen.
                if (!at || at->size() != 3) {
                    break;
                }
                points.push_back(point((*at)[0], (*at)[1]));
            }
            if (points.size() < 2) {
                problem(format("highway.ini: %s has fewer than two points", section.c_str()));
                // Such a way does not join its towns, so the check of shared land below may report
                // them as well.
                continue;
            }
            for (std::size_t p = 0; p < points.size(); ++p) {
                if (!land(points[p])) {
                    problem(format("highway.ini: %s point %zu (%u, %u) lies on water", section.c_str(), p, points[p].x,
                                 points[p].y));
                }
                if (p > 0 && chebyshev(points[p - 1], points[p]) > kWayPointGap) {
                    problem(format("highway.ini: %s points %zu and %zu lie %d cells apart", section.c_str(), p - 1, p,
                                 chebyshev(points[p - 1], points[p])));
                }
            }
            // Direction counts: the first point belongs to town a and the last to town b, so a
            // highway listed backwards is reported.
            if (chebyshev(points.front(), townA.site) > kWayEndReach || chebyshev(points.back(), townB.site) > kWayEndReach) {
                problem(format("highway.ini: %s does not run from town %d to town %d", section.c_str(), a, b));
            }
            // Joins the two groups. Region, point and end problems reported above do not prevent
            // this, so a badly drawn way does not also count as a missing one.
            root[find(static_cast<std::size_t>(a))] = find(static_cast<std::size_t>(b));
        }
        // Towns on one piece of land are joined by the ways.
        const std::vector<int> piece = landPieces();
        for (std::size_t i = 0; i < m_towns.size(); ++i) {
            for (std::size_t j = i + 1; j < m_towns.size(); ++j) {
                // Needed before the lookup: a town off the image would index outside the list, and
                // two towns in water would both have piece -1 and seem to share a land.
                if (!land(m_towns[i].site) || !land(m_towns[j].site)) {
                    continue;
                }
                const int pi = piece[static_cast<std::size_t>(m_towns[i].site.y) * m_width + m_towns[i].site.x];
                const int pj = piece[static_cast<std::size_t>(m_towns[j].site.y) * m_width + m_towns[j].site.x];
                // Reported for each pair, so three unjoined towns on one piece of land give three
                // problems. A way between two different pieces is not reported here.
                if (pi == pj && find(i) != find(j)) {
                    problem(format("townlist.ini: towns %zu and %zu share a land but no land way joins them", i, j));
                }
            }
        }
    }

    void checkHideouts()
    {
        for (int i = 0;; ++i) {
            const std::string section = format("Hideout%d", i);
            const auto x = m_files.number("hideout.ini", section, "MapPosX");
            const auto y = m_files.number("hideout.ini", section, "MapPosY");
            // A missing x ends the list, so the sites must be numbered from 0 without a gap; a
            // missing y alone reads as 0.
            if (!x) {
                if (i == 0) {
                    problem("hideout.ini: no hideout sites");
                }
                break;
            }
            const MapPoint site = point(*x, y.value_or(0));
            if (!water(site)) {
                problem(format("hideout.ini: %s (%u, %u) lies on land", section.c_str(), site.x, site.y));
                continue;
            }
            bool nearLand = false;
            // Searches the square of 9 by 9 cells around the site, so the reach also holds
            // diagonally, and stops at the first land.
            for (int dy = -kHideoutReach; dy <= kHideoutReach && !nearLand; ++dy) {
                for (int dx = -kHideoutReach; dx <= kHideoutReach && !nearLand; ++dx) {
                    const int cx = site.x + dx;
                    const int cy = site.y + dy;
                    // The signs are tested before point() would clamp a negative cell to the map's
                    // edge.
                    nearLand = cx >= 0 && cy >= 0 && !water(point(cx, cy));
                }
            }
            if (!nearLand) {
                problem(format("hideout.ini: %s (%u, %u) lies more than %d cells from land", section.c_str(), site.x, site.y,
                             kHideoutReach));
            }
            if (!seesMainSea(site)) {
                problem(format("hideout.ini: %s (%u, %u) cannot be reached by sea", section.c_str(), site.x, site.y));
            }
        }
    }

    // Not owned; see the constructor.
    const WorldFiles& m_files;
    Core::RefPtr<Shared::NavMapCreator> m_map;
    // Taken from the image by readMap. While both sizes are zero, land() is false for every cell.
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    // By node looking, then node looked at.
    std::vector<std::vector<bool>> m_sees;
    std::vector<bool> m_mainSea; // per node: in the sea of the routes
    // The index is the town's number in the files.
    std::vector<Town> m_towns;
    std::vector<std::string> m_problems;
};

} // namespace

// An empty result means that no check found a problem; otherwise the lines come in the order the
// checks ran.
std::vector<std::string> checkGeography(const WorldFiles& files)
{
    return Geography(files).check();
}

} // namespace WorldCheck
