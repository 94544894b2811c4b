#include "Geography.h"

#include "IniText.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <queue>

namespace Worldgen {

namespace {

constexpr int kW = Geography::kWidth;
constexpr int kH = Geography::kHeight;

constexpr std::array<Cell, 8> kSteps = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// How far the harbour lies from the town's site: eight cells out, six on a diagonal.
constexpr int kApproachDistance = 8;
constexpr int kApproachDiagonal = 6;
// A river runs this far inland from its mouth, three cells wide; the town stands at its head.
constexpr int kRiverLength = 36;
constexpr int kRiverTownGap = 5; // from the river's head to the town's site
// The coast winds by up to this many cells either way of the outline.
constexpr double kCoastNoise = 9.0;
// Land pieces below this many cells are noise, not islands; so are lakes of any size.
constexpr int kSmallestIsland = 12;
// Highway points lie at most this many cells apart.
constexpr int kWayPointSpacing = 16;

struct Point {
    double x;
    double y;
};

// The outlines, clockwise or not: each a closed polygon in sea-map cells.
const std::vector<std::vector<Point>>& outlines()
{
    static const std::vector<std::vector<Point>> kOutlines = {
        // The western island: its eastern coast faces the western sea, its southern tip the channel.
        {{-40, -40}, {58, -40}, {74, 40}, {90, 100}, {82, 160}, {96, 205}, {114, 250}, {122, 295}, {108, 335},
         {116, 372}, {130, 408}, {110, 424}, {60, 428}, {-40, 428}},
        // The continent from the channel eastward, the peninsula, the eastern shore, the northern
        // gulf's end and the northern lands back west to their western coast.
        {{140, 560},  {142, 482},  {160, 456},  {190, 441},  {230, 428},  {268, 416},  {298, 405},  {303, 370},
         {296, 330},  {300, 285},  {312, 240},  {326, 200},  {340, 178},  {352, 174},  {362, 196},  {366, 240},
         {360, 275},  {364, 320},  {378, 352},  {402, 364},  {432, 378},  {470, 388},  {510, 386},  {550, 398},
         {590, 404},  {630, 396},  {665, 388},  {690, 398},  {712, 382},  {735, 358},  {760, 342},  {790, 330},
         {820, 318},  {850, 300},  {870, 272},  {878, 232},  {884, 190},  {874, 160},  {862, 130},  {852, 92},
         {848, 52},   {832, 20},   {792, 12},   {752, 18},   {738, 50},   {724, 90},   {706, 118},  {682, 136},
         {650, 150},  {616, 164},  {582, 188},  {556, 214},  {540, 236},  {520, 250},  {492, 256},  {464, 254},
         {446, 240},  {434, 214},  {428, 186},  {420, 166},  {400, 153},  {372, 148},  {346, 140},  {336, 110},
         {330, 80},   {326, 40},   {330, -40},  {1070, -40}, {1070, 560}},
        // The north-western islands.
        {{170, 74}, {196, 60}, {234, 62}, {262, 72}, {270, 96}, {252, 114}, {218, 116}, {188, 108}, {174, 92}},
        {{282, 36}, {298, 26}, {312, 32}, {314, 52}, {302, 64}, {286, 58}},
        // The islands of the straits between the peninsula and the northern lands.
        {{416, 264}, {436, 256}, {454, 262}, {462, 282}, {456, 308}, {442, 330}, {422, 336}, {412, 316}, {410, 288}},
        {{374, 304}, {390, 298}, {400, 314}, {396, 336}, {380, 340}, {372, 322}},
        // Islands of the eastern sea.
        {{640, 272}, {652, 270}, {658, 300}, {652, 326}, {642, 328}, {636, 300}},
        {{508, 336}, {520, 334}, {526, 344}, {516, 352}, {506, 348}},
        {{578, 220}, {584, 222}, {586, 252}, {580, 258}, {575, 240}},
        {{776, 160}, {790, 156}, {798, 168}, {788, 178}, {776, 174}},
    };
    return kOutlines;
}

bool inside(const std::vector<Point>& polygon, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

// A smooth noise in 0..1, the same on every machine: corner values from an integer hash, blended.
double corner(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFFFFu) / static_cast<double>(0x1000000);
}

double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double top = corner(ix, iy, seed) + (corner(ix + 1, iy, seed) - corner(ix, iy, seed)) * tx;
    const double bottom = corner(ix, iy + 1, seed) + (corner(ix + 1, iy + 1, seed) - corner(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// -1..1, four octaves from 32 cells down to 4.
double coastNoise(double x, double y, std::uint32_t seed)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double scale = 1.0 / 32.0;
    double total = 0.0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * valueNoise(x * scale, y * scale, seed + static_cast<std::uint32_t>(octave) * 101u);
        total += amplitude;
        amplitude *= 0.5;
        scale *= 2.0;
    }
    return 2.0 * sum / total - 1.0;
}

Cell step(Cell cell, int direction, int count)
{
    const Cell d = kSteps[static_cast<std::size_t>(direction)];
    return {cell.x + d.x * count, cell.y + d.y * count};
}

bool inMap(Cell cell) { return cell.x >= 0 && cell.y >= 0 && cell.x < kW && cell.y < kH; }

std::size_t indexOf(Cell cell) { return static_cast<std::size_t>(cell.y) * kW + static_cast<std::size_t>(cell.x); }

// The cells of the straight line between two cells, both included.
std::vector<Cell> lineCells(Cell a, Cell b)
{
    std::vector<Cell> cells;
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int i = 0; i <= n; ++i) {
        const double t = n == 0 ? 0.0 : static_cast<double>(i) / n;
        cells.push_back({static_cast<int>(std::lround(a.x + (b.x - a.x) * t)),
                         static_cast<int>(std::lround(a.y + (b.y - a.y) * t))});
    }
    return cells;
}

// The middle of each strait: a graph node there keeps routes through it.
constexpr std::array<Cell, 3> kStraits = {{{368, 322}, {404, 318}, {460, 254}}};

struct Haunt {
    int x; // a spot in open water near which a skerry is raised, or a coast whose cove serves
    int y;
    const char* symbol;
};

const std::array<Haunt, 12> kHaunts = {{
    {150, 150, "hideout_skerry"}, {160, 300, "hideout_cove"},  {232, 200, "hideout_skerry"},
    {280, 370, "hideout_cove"},   {318, 140, "hideout_cove"},  {470, 300, "hideout_skerry"},
    {560, 300, "hideout_wreck"},  {700, 250, "hideout_skerry"}, {770, 90, "hideout_cove"},
    {620, 370, "hideout_cove"},   {820, 230, "hideout_wreck"}, {740, 300, "hideout_skerry"},
}};

} // namespace

const Geography& Geography::world()
{
    static const Geography kWorld;
    return kWorld;
}

Geography::Geography() : m_land(static_cast<std::size_t>(kW) * kH, 0)
{
    drawLand();
    placeSkerries();
    placeTowns();
    dropSpecksAndLakes();
    placeStraitNodes();
    buildWays();
}

// The water cell nearest each strait's middle, preferring one with water all round.
void Geography::placeStraitNodes()
{
    for (const Cell strait : kStraits) {
        Cell best{-1, -1};
        int bestScore = std::numeric_limits<int>::max();
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                const Cell c{strait.x + dx, strait.y + dy};
                if (!isWater(c.x, c.y)) {
                    continue;
                }
                int land = 0;
                for (const Cell d : kSteps) {
                    land += isWater(c.x + d.x, c.y + d.y) ? 0 : 1;
                }
                const int score = land * 100 + dx * dx + dy * dy;
                if (score < bestScore) {
                    bestScore = score;
                    best = c;
                }
            }
        }
        if (best.x < 0) {
            m_problems.push_back(format("the strait at (%d, %d) is closed", strait.x, strait.y));
            continue;
        }
        m_passageNodes.push_back(best);
    }
}

bool Geography::isLand(int x, int y) const
{
    if (x < 0 || y < 0 || x >= kW || y >= kH) {
        return true;
    }
    return m_land[indexOf({x, y})] != 0;
}

void Geography::setLand(int x, int y, bool land)
{
    if (inMap({x, y})) {
        m_land[indexOf({x, y})] = land ? 1 : 0;
    }
}

void Geography::drawLand()
{
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double px = x + 0.5 + kCoastNoise * coastNoise(x, y, 1);
            const double py = y + 0.5 + kCoastNoise * coastNoise(x, y, 2);
            const bool land = std::any_of(outlines().begin(), outlines().end(),
                                          [&](const std::vector<Point>& outline) { return inside(outline, px, py); });
            setLand(x, y, land);
        }
    }
    // The channel in the south-west stays open to the map's western edge: ships leave there.
    for (int y = 436; y < kH; ++y) {
        for (int x = 0; x < 120; ++x) {
            setLand(x, y, false);
        }
    }
}

// Removes land pieces too small to be islands (the skerries are kept) and fills water that the
// open sea does not reach.
void Geography::dropSpecksAndLakes()
{
    std::vector<int> seen(m_land.size(), -1);
    std::vector<Cell> open;
    const auto flood = [&](Cell start, bool land, int mark) {
        std::vector<Cell> cells;
        open.assign(1, start);
        seen[indexOf(start)] = mark;
        while (!open.empty()) {
            const Cell cell = open.back();
            open.pop_back();
            cells.push_back(cell);
            for (const Cell d : kSteps) {
                const Cell next{cell.x + d.x, cell.y + d.y};
                if (inMap(next) && seen[indexOf(next)] < 0 && (m_land[indexOf(next)] != 0) == land) {
                    seen[indexOf(next)] = mark;
                    open.push_back(next);
                }
            }
        }
        return cells;
    };
    // The sea is the water reached from the channel's western edge.
    flood({0, kH - 1}, false, 0);
    int mark = 1;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Cell cell{x, y};
            if (seen[indexOf(cell)] >= 0) {
                continue;
            }
            const bool land = m_land[indexOf(cell)] != 0;
            const std::vector<Cell> piece = flood(cell, land, mark++);
            if (!land) {
                for (const Cell c : piece) {
                    setLand(c.x, c.y, true);
                }
                continue;
            }
            const bool skerry = std::any_of(m_skerries.begin(), m_skerries.end(), [&](const Skerry& s) {
                return std::abs(s.site.x - x) < 12 && std::abs(s.site.y - y) < 12;
            });
            if (static_cast<int>(piece.size()) < kSmallestIsland && !skerry) {
                for (const Cell c : piece) {
                    setLand(c.x, c.y, false);
                }
            }
        }
    }
}

void Geography::placeSkerries()
{
    for (const Haunt& haunt : kHaunts) {
        const Cell spot{haunt.x, haunt.y};
        // The nearest land within reach: a cove when there is coast close by.
        Cell coast{-1, -1};
        for (int ring = 0; ring <= 14 && coast.x < 0; ++ring) {
            for (int dy = -ring; dy <= ring && coast.x < 0; ++dy) {
                for (int dx = -ring; dx <= ring; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) == ring && inMap({spot.x + dx, spot.y + dy}) &&
                        isLand(spot.x + dx, spot.y + dy)) {
                        coast = {spot.x + dx, spot.y + dy};
                        break;
                    }
                }
            }
        }
        if (coast.x < 0) {
            // Open water: raise a skerry of a few cells with the hideout in its lee.
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    if (dx * dx + dy * dy <= 6 + static_cast<int>(corner(spot.x + dx, spot.y + dy, 7) * 4.0)) {
                        setLand(spot.x + dx, spot.y + dy, true);
                    }
                }
            }
            m_skerries.push_back({{spot.x + 5, spot.y + 1}, haunt.symbol});
            continue;
        }
        // A cove: the water cell two cells off the coast, on the side of the spot.
        const int sx = (spot.x > coast.x) - (spot.x < coast.x);
        const int sy = (spot.y > coast.y) - (spot.y < coast.y);
        Cell site{coast.x + 2 * sx, coast.y + 2 * sy};
        if (!isWater(site.x, site.y)) {
            site = spot;
        }
        m_skerries.push_back({site, haunt.symbol});
    }
}

void Geography::placeTowns()
{
    const auto& towns = World::towns();
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const Town& town = towns[i];
        const int d = town.seaDirection;
        const Cell wanted{town.x, town.y};
        // Along the sea direction, the coast nearest the wanted place: land, then open water.
        int best = std::numeric_limits<int>::max();
        Cell coast{-1, -1};
        for (int t = -40; t <= 40; ++t) {
            const Cell here = step(wanted, d, t);
            if (!inMap(here) || !isLand(here)) {
                continue;
            }
            bool open = true;
            for (int k = 1; k <= 4; ++k) {
                open = open && isWater(step(here, d, k).x, step(here, d, k).y);
            }
            if (open && std::abs(t) < best) {
                best = std::abs(t);
                coast = here;
            }
        }
        if (coast.x < 0) {
            m_problems.push_back(format("town %zu finds no coast near (%d, %d)", i, town.x, town.y));
            TownPlace nowhere;
            nowhere.site = nowhere.approach = wanted;
            nowhere.seaDirection = d;
            m_towns.push_back(nowhere);
            continue;
        }
        TownPlace place;
        place.seaDirection = d;
        if (!town.river) {
            place.site = step(coast, d, -1);
            place.approach = step(place.site, d, d % 2 == 0 ? kApproachDistance : kApproachDiagonal);
            // Firm ground under the town, and a clear way from its quay to the harbour.
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    if (dx * dx + dy * dy <= 9) {
                        setLand(place.site.x + dx, place.site.y + dy, true);
                    }
                }
            }
            for (int k = 2; k <= (d % 2 == 0 ? kApproachDistance : kApproachDiagonal) + 2; ++k) {
                const Cell c = step(place.site, d, k);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (k > 2 || (dx == 0 && dy == 0)) {
                            setLand(c.x + dx, c.y + dy, false);
                        }
                    }
                }
            }
            m_towns.push_back(place);
            continue;
        }
        // A river from the coast straight inland, three cells wide; the town at its head.
        place.river = true;
        const int inland = (d + 4) % 8;
        const Cell mouth = step(coast, d, 1);
        const Cell across = kSteps[static_cast<std::size_t>((d + 2) % 8)];
        for (int k = -1; k <= kRiverLength + kRiverTownGap + 6; ++k) {
            const Cell c = step(mouth, inland, k);
            for (int w = -4; w <= 4; ++w) {
                const bool river = std::abs(w) <= 1 && k <= kRiverLength;
                setLand(c.x + across.x * w, c.y + across.y * w, !river);
            }
        }
        place.site = step(mouth, inland, kRiverLength + kRiverTownGap);
        place.approach = step(mouth, inland, kRiverLength);
        place.mouth = step(mouth, d, 5);
        for (int k = 0; k <= 6; ++k) {
            const Cell c = step(mouth, d, k);
            for (int w = -1; w <= 1; ++w) {
                setLand(c.x + across.x * w, c.y + across.y * w, false);
            }
        }
        const Cell head = place.site;
        const Cell outer = step(mouth, d, 0);
        place.riverArea = {std::min(head.x, outer.x) - 4, std::min(head.y, outer.y) - 4, std::max(head.x, outer.x) + 4,
                           std::max(head.y, outer.y) + 4};
        // The upper half of the river and the town: a ship that may not sail rivers is sent to
        // the mouth instead.
        const Cell middle = step(mouth, inland, kRiverLength / 2);
        place.riverTrigger = {std::min(head.x, middle.x) - 2, std::min(head.y, middle.y) - 2,
                              std::max(head.x, middle.x) + 2, std::max(head.y, middle.y) + 2};
        m_passageNodes.push_back(place.mouth);
        m_towns.push_back(place);
    }
}

void Geography::buildWays()
{
    const std::size_t count = m_towns.size();
    // How far each land cell lies from water (up to 4): ways keep off the shore where they can.
    std::vector<int> inland(m_land.size(), 0);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!isLand(x, y)) {
                continue;
            }
            int distance = 4;
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    if (isWater(x + dx, y + dy)) {
                        distance = std::min(distance, std::max(std::abs(dx), std::abs(dy)));
                    }
                }
            }
            inland[indexOf({x, y})] = distance;
        }
    }
    const auto cost = [&](Cell cell) { return 1.0 + 3.0 * (4 - inland[indexOf(cell)]); };

    // From each town, the cheapest land path to every cell of its land (Dijkstra).
    std::vector<std::vector<double>> distance(count);
    std::vector<std::vector<int>> previous(count);
    for (std::size_t t = 0; t < count; ++t) {
        const Cell start = m_towns[t].site;
        if (!isLand(start)) {
            continue;
        }
        distance[t].assign(m_land.size(), std::numeric_limits<double>::infinity());
        previous[t].assign(m_land.size(), -1);
        using Entry = std::pair<double, std::size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        distance[t][indexOf(start)] = 0.0;
        open.push({0.0, indexOf(start)});
        while (!open.empty()) {
            const auto [d, at] = open.top();
            open.pop();
            if (d > distance[t][at]) {
                continue;
            }
            const Cell cell{static_cast<int>(at % kW), static_cast<int>(at / kW)};
            for (std::size_t s = 0; s < kSteps.size(); ++s) {
                const Cell n{cell.x + kSteps[s].x, cell.y + kSteps[s].y};
                if (!inMap(n) || !isLand(n)) {
                    continue;
                }
                const double length = s % 2 == 0 ? 1.0 : std::numbers::sqrt2;
                const double through = d + length * cost(n);
                if (through < distance[t][indexOf(n)]) {
                    distance[t][indexOf(n)] = through;
                    previous[t][indexOf(n)] = static_cast<int>(at);
                    open.push({through, indexOf(n)});
                }
            }
        }
    }

    // Per land, the shortest tree joining its towns, and the shortcuts that save half of the way
    // round through the tree.
    struct Edge {
        double length;
        std::size_t a;
        std::size_t b;
    };
    std::vector<Edge> edges;
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            if (!distance[a].empty() && std::isfinite(distance[a][indexOf(m_towns[b].site)])) {
                edges.push_back({distance[a][indexOf(m_towns[b].site)], a, b});
            }
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.length < r.length; });
    std::vector<std::size_t> root(count);
    std::iota(root.begin(), root.end(), 0);
    const std::function<std::size_t(std::size_t)> find = [&](std::size_t i) {
        return root[i] == i ? i : root[i] = find(root[i]);
    };
    std::vector<std::vector<std::pair<std::size_t, double>>> tree(count);
    std::vector<Edge> chosen;
    for (const Edge& edge : edges) {
        if (find(edge.a) != find(edge.b)) {
            root[find(edge.a)] = find(edge.b);
            chosen.push_back(edge);
            tree[edge.a].push_back({edge.b, edge.length});
            tree[edge.b].push_back({edge.a, edge.length});
        }
    }
    const auto treeLength = [&](std::size_t from, std::size_t to) {
        std::vector<double> along(count, -1.0);
        std::vector<std::size_t> open{from};
        along[from] = 0.0;
        while (!open.empty()) {
            const std::size_t at = open.back();
            open.pop_back();
            for (const auto& [next, length] : tree[at]) {
                if (along[next] < 0.0) {
                    along[next] = along[at] + length;
                    open.push_back(next);
                }
            }
        }
        return along[to];
    };
    for (const Edge& edge : edges) {
        const bool inTree = std::any_of(chosen.begin(), chosen.end(),
                                        [&](const Edge& c) { return c.a == edge.a && c.b == edge.b; });
        if (!inTree && edge.length * 2.0 < treeLength(edge.a, edge.b)) {
            chosen.push_back(edge);
        }
    }
    std::sort(chosen.begin(), chosen.end(), [](const Edge& l, const Edge& r) {
        return l.a != r.a ? l.a < r.a : l.b < r.b;
    });

    for (const Edge& edge : chosen) {
        // The path back from town B to town A, then points along it no more than the spacing
        // apart whose straight joins stay on land.
        std::vector<Cell> path;
        for (int at = static_cast<int>(indexOf(m_towns[edge.b].site)); at >= 0;
             at = previous[edge.a][static_cast<std::size_t>(at)]) {
            path.push_back({at % kW, at / kW});
        }
        std::reverse(path.begin(), path.end());
        LandWay way{static_cast<int>(edge.a), static_cast<int>(edge.b), 0, {path.front()}};
        std::size_t at = 0;
        while (at + 1 < path.size()) {
            std::size_t next = at + 1;
            for (std::size_t candidate = at + 1; candidate < path.size(); ++candidate) {
                const Cell a = path[at];
                const Cell b = path[candidate];
                if (std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) > kWayPointSpacing) {
                    break;
                }
                const std::vector<Cell> line = lineCells(a, b);
                if (std::all_of(line.begin(), line.end(), [&](Cell c) { return isLand(c); })) {
                    next = candidate;
                }
            }
            way.points.push_back(path[next]);
            at = next;
        }
        const double length = edge.length;
        way.kind = length < 160.0 ? 0 : length < 360.0 ? 1 : 2;
        if (way.points.size() > 255) {
            m_problems.push_back(format("the way from town %zu to town %zu has %zu points", edge.a, edge.b,
                                        way.points.size()));
        }
        m_ways.push_back(std::move(way));
    }
}

} // namespace Worldgen
