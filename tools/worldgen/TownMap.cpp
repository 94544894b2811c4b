/*
 * Lays out one town from its number, tests the layout and writes it as ini text. generate draws a
 * few values with vary (centre, coast height, radii, three road angles) and derives all other
 * geometry from them, so they must be set first. check samples the splines and returns its
 * findings as messages, and iniText formats the same members. None of the three calls another, so
 * a caller who wants a tested map runs check itself. List positions carry meaning throughout: road
 * k belongs to gate k, and building i to the i-th building key.
 */
#include "TownMap.h"

#include "IniText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Worldgen {

namespace {

constexpr double kGateHalfGap = 12.0;   // half the width of a gate in a wall
constexpr double kPlotOffset = 3.0;     // a plot road starts this far from its main road
// Must stay larger than kPlotOffset: a plot road starts 3 from its main road, so looking 6 back
// passes the road's line by 3.
constexpr double kJoinReach = 6.0;      // how far the road code looks for the road a plot starts at
constexpr double kClearance = 10.0;     // of building positions and decorations from any road
constexpr double kArcStepDegrees = 12.0;
constexpr double kSpacing = 20.0;       // between building places

// A value in [-1, 1] that depends only on the town and the salt.
double vary(int town, int salt)
{
    // The arithmetic is unsigned so that overflow wraps by definition and a town gets the same
    // numbers on every run.
    std::uint32_t h = static_cast<std::uint32_t>(town) * 2654435761u ^ static_cast<std::uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The remainder runs from 0 to 20000, so 0 gives -1, 10000 gives 0 and 20000 gives 1, in steps
    // of 0.0001.
    return static_cast<double>(h % 20001u) / 10000.0 - 1.0;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Part of the circle around c from one angle to another, a control point every twelve degrees.
Spline arc(Point c, double radius, double fromDegrees, double toDegrees)
{
    // At least one piece, so that equal angles do not divide by zero below. From 220.5 to 153.4
    // degrees is 67.1, which makes 6 pieces of about -11.2 degrees each.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(toDegrees - fromDegrees) / kArcStepDegrees)));
    const double step = (toDegrees - fromDegrees) / pieces;
    Spline spline;
    for (int i = 0; i <= pieces; ++i) {
        const double angle = fromDegrees + step * i;
        const Point direction = unit(angle);
        // The tangent is perpendicular to the radius and as long as one piece of the arc. A
        // negative step turns it round, so it points along the direction of travel on clockwise
        // arcs too.
        spline.add(c + direction * radius, Point{-direction.y, direction.x} * (radius * radians(step)));
    }
    return spline;
}

// Straight pieces through the points.
Spline straight(const std::vector<Point>& points)
{
    // Needs at least two points, because each tangent is the difference of two neighbours.
    Spline spline;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The last point has no successor and reuses the segment before it: three points get the
        // tangents p1-p0, p2-p1 and p2-p1.
        const std::size_t a = i + 1 < points.size() ? i : i - 1;
        spline.add(points[i], points[a + 1] - points[a]);
    }
    return spline;
}

// The angle at which the circle around c meets the horizontal line y, on the left (true) or
// right side.
double coastAngle(Point c, double radius, double y, bool left)
{
    // The line must lie within the radius of the centre, or asin has no result. With radius 200
    // and a coast 130 below the centre this is -40.5 degrees, and the left side becomes 220.5.
    const double degrees = std::asin((y - c.y) / radius) * 180.0 / std::numbers::pi;
    return left ? 180.0 - degrees : degrees;
}

// The four parts of a wall around c: from the left coast over the three gates on the main
// roads to the right coast.
std::array<Spline, TownMap::kWallParts> wallParts(Point c, double radius, double coastY,
                                                  const std::array<double, TownMap::kMainRoads>& gates)
{
    // Turns the gap from a length along the wall into an angle: 12 on a radius of 200 is about 3.4
    // degrees. A gate therefore has the same width in both walls.
    const double halfGap = kGateHalfGap / radius * 180.0 / std::numbers::pi;
    const double start = coastAngle(c, radius, coastY, true);
    const double end = coastAngle(c, radius, coastY, false);
    // Angles fall from left to right, so a part ends at its gate's angle plus the half gap and the
    // next begins at the angle minus it. The gates must be given in descending order.
    return {arc(c, radius, start, gates[0] + halfGap), arc(c, radius, gates[0] - halfGap, gates[1] + halfGap),
            arc(c, radius, gates[1] - halfGap, gates[2] + halfGap), arc(c, radius, gates[2] - halfGap, end)};
}

Placement facing(Point position, Point target, int flag = 0)
{
    // The heading is taken from the unrounded points. A target straight below gives atan2(-46, 0),
    // which is -pi/2.
    const Point to = target - position;
    return {rounded(position), rounded(std::atan2(to.y, to.x)), flag};
}

std::string pointLine(const Spline& spline, std::size_t i)
{
    // x, height, y, a non-zero flag (some lists end at a 0), and the tangent.
    const Point p = spline.points[i];
    const Point t = spline.tangents[i];
    return real(p.x) + ",0," + real(p.y) + ",1," + real(t.x) + "," + real(t.y);
}

void writeSpline(IniText& ini, const std::string& prefix, const Spline& spline)
{
    // Points are numbered from 0 without gaps, giving keys such as main1_pos0 and main1_pos1.
    for (std::size_t i = 0; i < spline.points.size(); ++i) {
        ini.key(prefix + "_pos" + std::to_string(i), pointLine(spline, i));
    }
}

std::string placementLine(const Placement& place)
{
    return real(place.position.x) + "," + real(place.position.y) + "," + real(place.heading) + "," +
           std::to_string(place.flag);
}

// Map y runs downwards from 0 to -768. The border itself counts as inside, which the coasts need
// because they end exactly on it.
bool inside(Point p) { return p.x >= 0.0 && p.x <= TownMap::kMapSize && p.y <= 0.0 && p.y >= -TownMap::kMapSize; }

bool onBorder(Point p)
{
    // Compares with the four border lines only; that a point also lies within the map is tested
    // separately by inside.
    return std::fabs(p.x) < 0.01 || std::fabs(p.x - TownMap::kMapSize) < 0.01 || std::fabs(p.y) < 0.01 ||
           std::fabs(p.y + TownMap::kMapSize) < 0.01;
}

} // namespace

TownMap TownMap::generate(int town)
{
    TownMap map;
    // The centre lies at x 354 to 414 and y -490 to -450. It is rounded before use, so all later
    // geometry starts from the rounded value.
    const Point c = rounded(Point{384.0 + 30.0 * vary(town, 1), -470.0 + 20.0 * vary(town, 2)});
    map.m_centre = c;
    map.m_coastY = rounded(c.y - 130.0 - 10.0 * vary(town, 3));
    map.m_marketRadius = rounded(34.0 + 4.0 * vary(town, 4));
    map.m_wallRadius = rounded(200.0 + 12.0 * vary(town, 5));
    // Gives 270 to 310. It is not kept as a member; later only the splines and places built from
    // it remain.
    const double outerRadius = rounded(map.m_wallRadius + 90.0 + 8.0 * vary(town, 6));
    // Left, middle and right road, in the descending order wallParts needs. Each varies by up to 8
    // degrees, so neighbours stay at least 44 degrees apart.
    map.m_roadAngles = {150.0 + 8.0 * vary(town, 7), 90.0 + 8.0 * vary(town, 8), 30.0 + 8.0 * vary(town, 9)};

    // The coast: straight below the town, a gentle swell beyond the outer wall, out to the border.
    for (int side = 0; side < 2; ++side) {
        const double direction = side == 0 ? -1.0 : 1.0;
        std::vector<Point> points;
        for (double dx = 0.0;; dx += 70.0) {
            const double x = c.x + direction * dx;
            const bool last = x <= 0.0 || x >= kMapSize;
            // Near the town the coast points stay at m_coastY, because the wall ends are computed
            // for that line. The salt is 20 or 30 plus the step number; a coast takes at most 6
            // steps, so the two sides never share a salt.
            const double swell = std::fabs(dx) > outerRadius + 30.0 ? 14.0 * vary(town, 20 + side * 10 + static_cast<int>(dx / 70)) : 0.0;
            // Clamping puts the last point exactly on the border, as check demands of it.
            points.push_back(rounded(Point{std::clamp(x, 0.0, kMapSize), map.m_coastY + swell}));
            if (last) {
                break;
            }
        }
        map.m_coasts[side] = smoothSpline(points);
    }

    // The market ring, closed.
    std::vector<Point> ring;
    for (int i = 0; i <= 8; ++i) {
        // The index wraps at 8, so the ninth point is computed exactly like the first and the two
        // compare equal in check.
        ring.push_back(rounded(c + unit(22.5 + 45.0 * (i % 8)) * map.m_marketRadius));
    }
    map.m_market = smoothSpline(ring);

    // Main roads from inside the market out past the outer wall.
    for (std::size_t k = 0; k < kMainRoads; ++k) {
        const Point direction = unit(map.m_roadAngles[k]);
        // The first point lies inside the ring and the second 18 outside it, so the road crosses
        // the ring once on its way out.
        std::vector<Point> points = {rounded(c + direction * (map.m_marketRadius * 0.45)),
                                     rounded(c + direction * (map.m_marketRadius + 18.0))};
        // With a market radius of 34 and an outer radius of 290 the points lie at 107, 162, 217,
        // 272 and 327; the line after the loop adds the end at 335.
        for (double r = map.m_marketRadius + 73.0; r < outerRadius + 45.0; r += 55.0) {
            points.push_back(rounded(c + direction * r));
        }
        points.push_back(rounded(c + direction * (outerRadius + 45.0)));
        map.m_mainRoads[k] = straight(points);
    }

    // Plot roads branching off the main roads on both sides, inside the wall.
    for (std::size_t k = 0; k < kMainRoads; ++k) {
        for (const double side : {1.0, -1.0}) {
            // Distance from the centre along the main road, and length of the plot road. Three
            // roads, two sides and two distances make twelve plot roads.
            for (const auto& [along, length] : {std::pair{118.0, 40.0}, std::pair{165.0, 22.0}}) {
                const Point base = c + unit(map.m_roadAngles[k]) * along;
                const Point normal = unit(map.m_roadAngles[k] + 90.0 * side);
                const Point start = base + normal * kPlotOffset;
                map.m_plots.push_back(straight({rounded(start), rounded(start + normal * (length / 2.0)),
                                                rounded(start + normal * length)}));
            }
        }
    }

    map.m_walls = wallParts(c, map.m_wallRadius, map.m_coastY, map.m_roadAngles);
    map.m_outerWalls = wallParts(c, outerRadius, map.m_coastY, map.m_roadAngles);

    // The point of the coast straight below the centre. Offsets from it with positive y lie on
    // land, those with negative y in the water.
    const Point harbour{c.x, map.m_coastY};
    map.m_lock = straight({rounded(harbour + Point{95, 2}), rounded(harbour + Point{125, 2}),
                           rounded(harbour + Point{125, -20}), rounded(harbour + Point{95, -20})});
    map.m_quayWall = straight({rounded(harbour + Point{-80, 3}), rounded(harbour + Point{0, 3}),
                               rounded(harbour + Point{80, 3})});

    // Market stands between the roads around the ring; cranes on the quay; piers in the water;
    // building sites between the two walls.
    for (std::size_t k = 0; k < kMainRoads; ++k) {
        // A stand 30 degrees off its road on a radius of 48 keeps 24 from that road, well over
        // kClearance.
        for (const double side : {30.0, -30.0}) {
            const Point at = c + unit(map.m_roadAngles[k] + side) * (map.m_marketRadius + 14.0);
            map.m_siteObjects[0].push_back(facing(at, c));
        }
    }
    for (const double dx : {-40.0, 40.0}) {
        map.m_siteObjects[1].push_back(facing(harbour + Point{dx, 6.0}, harbour + Point{dx, -40.0}));
        // The factor 1.75 puts the piers 70 to either side, outside the cranes at 40.
        map.m_siteObjects[2].push_back(facing(harbour + Point{dx * 1.75, -12.0}, harbour + Point{dx * 1.75, -60.0}));
    }
    const double siteRadius = (map.m_wallRadius + outerRadius) / 2.0;
    // Two sites between neighbouring roads, one beyond each outer road, and one close to the left
    // of the middle road.
    const std::array<double, 5> siteAngles = {
        (map.m_roadAngles[0] + map.m_roadAngles[1]) / 2.0, (map.m_roadAngles[1] + map.m_roadAngles[2]) / 2.0,
        map.m_roadAngles[0] + 32.0, map.m_roadAngles[2] - 32.0, map.m_roadAngles[1] + 17.0};
    for (const double angle : siteAngles) {
        map.m_siteObjects[3].push_back(facing(c + unit(angle) * siteRadius, c));
    }

    // The town buildings (town hall to cart depot) and the trading office, facing the market:
    // between the roads, on the harbour side and towards the coasts.
    const auto& a = map.m_roadAngles;
    const double northWest = (a[0] + a[1]) / 2.0;
    const double northEast = (a[1] + a[2]) / 2.0;
    // Distance from the centre and angle, in the order of kBuildingKeys in iniText; moving an
    // entry gives its place to another building. The third lies 100 straight below the centre,
    // which is still on land because the coast is 120 to 140 below.
    const std::array<std::pair<double, double>, 12> places = {{
        {78.0, northWest}, {78.0, northEast}, {100.0, 270.0}, {78.0, a[0] + 24.0}, {78.0, a[2] - 24.0},
        {62.0, 295.0}, {95.0, a[2] - 50.0}, {150.0, northEast}, {150.0, northWest}, {95.0, a[0] + 50.0},
        {150.0, a[0] + 32.0}, {62.0, 245.0},
    }};
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Only the last entry, written as BLD_TRADER_OFFICE, carries flag 1.
        map.m_buildings[i] = facing(c + unit(places[i].second) * places[i].first, c, i == 11 ? 1 : 0);
    }

    for (int i = 0; i < 6; ++i) {
        // Six anchors from 150 left to 150 right of the harbour, alternately 70 and 95 out. Even
        // with the lowest coast at -630 the farthest lies at -725, still on the map.
        map.m_anchors.push_back(rounded(harbour + Point{-150.0 + 60.0 * i, -70.0 - 25.0 * (i % 2)}));
    }

    // Trees beyond the outer wall, rocks on the shore.
    const auto& roads = map.m_roadAngles;
    const std::array<double, 8> treeAngles = {roads[0] + 22.0, roads[0] + 40.0, (roads[0] + roads[1]) / 2.0 + 9.0,
                                              (roads[0] + roads[1]) / 2.0 - 9.0, (roads[1] + roads[2]) / 2.0 + 9.0,
                                              (roads[1] + roads[2]) / 2.0 - 9.0, roads[2] - 22.0, roads[2] - 40.0};
    for (int i = 0; i < 8; ++i) {
        const double angle = treeAngles[static_cast<std::size_t>(i)] + 3.0 * vary(town, 40 + i);
        // At most 310 + 28 + 10 = 348 from the centre, which is never nearer than 354 to the left
        // or right border.
        const Point at = c + unit(angle) * (outerRadius + 28.0 + 10.0 * vary(town, 50 + i));
        map.m_decorations.push_back({0, rounded(at), rounded(radians(45.0 * i))});
    }
    for (int i = 0; i < 4; ++i) {
        // Gives x 40 and 85 on the left shore, 728 and 683 on the right.
        const double x = i < 2 ? 40.0 + 45.0 * i : kMapSize - 40.0 - 45.0 * (i - 2);
        // The swell lifts coast points by at most 14, so 16 keeps the rocks above them.
        map.m_decorations.push_back({1, rounded(Point{x, map.m_coastY + 16.0}), rounded(radians(30.0 * i))});
    }
    return map;
}

std::vector<std::string> TownMap::check() const
{
    std::vector<std::string> problems;
    const auto problem = [&problems](const std::string& text) { problems.push_back(text); };

    // The order matters: the main roads must come first, at 0 to 2, because the gate probes
    // compare a road's index with the gate's. The ring follows at 3 and the plot roads from 4.
    std::vector<std::vector<Point>> roads; // main roads, the market ring, the plot roads
    std::array<std::vector<Point>, kMainRoads> mains;
    for (std::size_t k = 0; k < kMainRoads; ++k) {
        mains[k] = m_mainRoads[k].sample();
        roads.push_back(mains[k]);
    }
    const std::vector<Point> market = m_market.sample();
    roads.push_back(market);
    std::vector<std::vector<Point>> plots;
    for (const Spline& plot : m_plots) {
        plots.push_back(plot.sample());
        roads.push_back(plots.back());
    }
    const std::array<std::vector<Point>, 2> coasts = {m_coasts[0].sample(), m_coasts[1].sample()};

    // Everything on the map.
    std::vector<const Spline*> splines = {&m_coasts[0], &m_coasts[1], &m_market, &m_lock, &m_quayWall};
    for (const Spline& s : m_mainRoads) {
        splines.push_back(&s);
    }
    for (const Spline& s : m_plots) {
        splines.push_back(&s);
    }
    for (std::size_t w = 0; w < kWallParts; ++w) {
        splines.push_back(&m_walls[w]);
        splines.push_back(&m_outerWalls[w]);
    }
    for (const Spline* spline : splines) {
        // Samples are tested as well as control points would be, since a curve can swing beyond
        // the points it is drawn through.
        for (const Point p : spline->sample()) {
            if (!inside(p)) {
                problem(format("a spline point (%.2f, %.2f) lies outside the map", p.x, p.y));
            }
        }
    }
    for (std::size_t side = 0; side < 2; ++side) {
        if (!onBorder(m_coasts[side].points.back())) {
            problem(format("coast %zu does not reach the map border", side));
        }
    }

    std::vector<Point> distinct;
    for (const Point p : m_market.points) {
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) {
            distinct.push_back(p);
        }
    }
    // The size is tested first, so front and back are not called on an empty ring.
    if (distinct.size() < 3 || m_market.points.front() != m_market.points.back()) {
        problem("the market ring is no closed loop of three points or more");
    }

    for (std::size_t k = 0; k < kMainRoads; ++k) {
        // Two conditions: the road begins within the market radius, and it really crosses the ring
        // on its way out.
        if (distance(m_mainRoads[k].points.front(), m_centre) >= m_marketRadius || !polylinesMeet(mains[k], market)) {
            problem(format("main road %zu does not start inside the market ring", k));
        }
    }

    // The gate probes of both walls: from the last point of part i to the first of part i + 1
    // the only road crossed is main road i (the market ring is never searched, plot roads must
    // not be met).
    for (const auto* parts : {&m_walls, &m_outerWalls}) {
        const char* kind = parts == &m_walls ? "wall" : "maxwall";
        for (std::size_t w = 0; w < kWallParts; ++w) {
            const std::vector<Point> part = (*parts)[w].sample();
            for (std::size_t r = 0; r < roads.size(); ++r) {
                if (polylinesMeet(part, roads[r])) {
                    problem(format("%s%zu crosses a road", kind, w));
                }
            }
        }
        for (std::size_t gate = 0; gate + 1 < kWallParts; ++gate) {
            const Point from = (*parts)[gate].points.back();
            const Point to = (*parts)[gate + 1].points.front();
            for (std::size_t r = 0; r < roads.size(); ++r) {
                const bool crosses = segmentMeetsPolyline(from, to, roads[r]);
                // Reports both kinds of error at once. At gate index 1 the probe must cross road
                // 1, and must miss roads 0 and 2, the ring and every plot road.
                if (crosses != (r == gate)) {
                    problem(format("the probe of %s gate %zu %s road %zu", kind, gate + 1, crosses ? "crosses" : "misses", r));
                }
            }
            for (const auto& coast : coasts) {
                if (segmentMeetsPolyline(from, to, coast)) {
                    problem(format("the probe of %s gate %zu crosses the coast", kind, gate + 1));
                }
            }
        }
    }

    // Plot roads: each starts within reach of a main road or the market ring, runs inside the
    // wall and meets no other plot road.
    for (std::size_t p = 0; p < plots.size(); ++p) {
        const std::vector<Point>& plot = plots[p];
        // The direction of the start below needs two points.
        if (plot.size() < 2) {
            problem(format("plot road %zu has fewer than two points", p));
            continue;
        }
        const Point back = plot[0] - plot[1];
        // Extends the first segment backwards by kJoinReach. The probe runs from the second point
        // through the start to here, and must hit a main road or the ring.
        const Point reach = plot[0] + back * (kJoinReach / length(back));
        bool joined = segmentMeetsPolyline(plot[1], reach, market);
        for (const auto& main : mains) {
            joined = joined || segmentMeetsPolyline(plot[1], reach, main);
        }
        if (!joined) {
            problem(format("plot road %zu starts farther than %.0f from a road", p, kJoinReach));
        }
        for (const Point point : plot) {
            if (distance(point, m_centre) >= m_wallRadius - 5.0) {
                problem(format("plot road %zu leaves the wall", p));
            }
        }
        // Starting at p + 1 tests each pair once and never a road against itself.
        for (std::size_t q = p + 1; q < plots.size(); ++q) {
            if (polylinesMeet(plot, plots[q])) {
                problem(format("plot roads %zu and %zu cross", p, q));
            }
        }
    }

    const auto clear = [&](Point p, const char* what) {
        for (const auto& road : roads) {
            if (distanceToPolyline(p, road) < kClearance) {
                problem(format("%s at (%.2f, %.2f) stands on a road", what, p.x, p.y));
                // One message for each place is enough, even if it stands near several roads; the
                // map test is then skipped for it.
                return;
            }
        }
        if (!inside(p)) {
            problem(format("%s at (%.2f, %.2f) lies outside the map", what, p.x, p.y));
        }
    };
    // Indexes in the messages below follow this list: 0 to 11 are m_buildings, and the building
    // sites follow from 12, so place 14 is the third site.
    std::vector<Point> placed;
    for (const Placement& building : m_buildings) {
        clear(building.position, "a town building");
        placed.push_back(building.position);
    }
    for (const Placement& site : m_siteObjects[3]) {
        placed.push_back(site.position);
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            if (distance(placed[i], placed[j]) < kSpacing) {
                problem(format("building places %zu and %zu lie closer than %.0f", i, j, kSpacing));
            }
        }
    }
    for (const auto& list : m_siteObjects) {
        for (const Placement& object : list) {
            clear(object.position, "a site object");
        }
    }
    for (const Decoration& decoration : m_decorations) {
        clear(decoration.position, "a decoration");
    }
    for (const Point anchor : m_anchors) {
        // Compares with the level coast line, not the sampled coast. That suffices for the
        // generated anchors, which stay within 150 of the harbour, while the swell begins beyond
        // 300.
        if (!inside(anchor) || anchor.y > m_coastY) {
            problem("an anchor lies outside the sea");
        }
    }
    return problems;
}

// The name and number go only into the heading comment. The layout is written as it stands,
// without calling check.
std::string TownMap::iniText(const std::string& townName, int town) const
{
    // In the order of the lists in m_siteObjects; the position alone ties a list to its key.
    static const std::array<const char*, 4> kSiteKeys = {"BLD_TOWN_MARKETSTAND", "BLD_TOWN_CRANE", "BLD_TOWN_PIER",
                                                         "BLD_TOWN_PREDEF_SITE"};
    static const std::array<const char*, 12> kBuildingKeys = {
        "BLD_TOWN_TOWNHALL", "BLD_TOWN_CHURCH",    "BLD_TOWN_SHIPYARD",    "BLD_TOWN_TAVERN",
        "BLD_TOWN_GUILD",    "BLD_TOWN_MARKETHALL", "BLD_TOWN_BUILDER",     "BLD_TOWN_MONUMENT",
        "BLD_TOWN_TREK_SQUARE", "BLD_TOWN_CART_SQUARE", "BLD_TOWN_CART_DEPOT", "BLD_TRADER_OFFICE"};

    IniText ini;
    ini.comment(format("Town map of %s (town %02d), written by scripts/worldgen.", townName.c_str(), town));
    ini.comment("Point lines: x, height, y, flag, tangent x, tangent y. The town map runs from x 0 to 768 and y 0 to -768.");
    ini.section("TownMap");
    writeSpline(ini, "coast0", m_coasts[0]);
    writeSpline(ini, "coast1", m_coasts[1]);
    for (std::size_t k = 0; k < kMainRoads; ++k) {
        writeSpline(ini, format("main%zu", k), m_mainRoads[k]);
    }
    writeSpline(ini, "market0", m_market);
    for (std::size_t p = 0; p < m_plots.size(); ++p) {
        writeSpline(ini, format("predef%zu", p), m_plots[p]);
    }
    for (std::size_t w = 0; w < kWallParts; ++w) {
        writeSpline(ini, format("wall%zu", w), m_walls[w]);
    }
    for (std::size_t w = 0; w < kWallParts; ++w) {
        writeSpline(ini, format("maxwall%zu", w), m_outerWalls[w]);
    }
    writeSpline(ini, "lock0", m_lock);
    writeSpline(ini, "quaywall0", m_quayWall);
    for (std::size_t kind = 0; kind < kSiteKeys.size(); ++kind) {
        for (std::size_t i = 0; i < m_siteObjects[kind].size(); ++i) {
            ini.key(format("%s%zu", kSiteKeys[kind], i), placementLine(m_siteObjects[kind][i]));
        }
    }
    for (std::size_t i = 0; i < kBuildingKeys.size(); ++i) {
        ini.key(kBuildingKeys[i], placementLine(m_buildings[i]));
    }
    for (std::size_t i = 0; i < m_anchors.size(); ++i) {
        ini.key(format("Anchor_%02zu", i), real(m_anchors[i].x) + "," + real(m_anchors[i].y));
    }
    // A separate counter for each group, so the numbering restarts: DECO_0_0 to DECO_0_7, then
    // DECO_1_0 to DECO_1_3. The group is used as an index and must be 0 or 1.
    std::array<int, 2> inGroup = {0, 0};
    for (const Decoration& decoration : m_decorations) {
        const double s = std::sin(decoration.turn);
        const double k = std::cos(decoration.turn);
        // A 4 x 4 matrix, row by row: three rows for the turn about the vertical, then the
        // position. Map y goes into the third coordinate and the height stays 0. A turn of 0
        // leaves the identity in the first three rows.
        ini.keyReals(format("DECO_%d_%d", decoration.group, inGroup[static_cast<std::size_t>(decoration.group)]++),
                     {k, 0, -s, 0, 0, 1, 0, 0, s, 0, k, 0, decoration.position.x, 0, decoration.position.y, 1});
    }
    return ini.text();
}

} // namespace Worldgen
