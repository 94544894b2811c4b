/*
 * Lays the fixed areas of a town map from the town's table splines, handing rings of points to
 * PolygonPointList::blockRing. createTownAreas does market, locks and streets, then the sea unless
 * the town has the closed wall flag. The street ring is built from the gate splines the map holds
 * at that moment, so it can be laid again later. Two further steps work on what the map already
 * holds: they add plots at predefined sites and turn some plot roads into streets.
 */
#include "shared/Roads/TownAreas.h"

#include "database/Geometry/Geometry.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Roads/InitialRoads.h"
#include "shared/Roads/PolygonPointList.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/SplineSampling.h"

#include <array>
#include <cmath>
#include <vector>

namespace Shared::DbAccessRoads {

namespace {

using Database::Vector2;
using Points = std::vector<Vector2>;

constexpr float kSamePoint = 1.1920929e-7f;
constexpr std::uint32_t kGateSplineSamples = 8;
constexpr std::size_t kSiteKind = 3;
// Corner j is where border edge j meets edge (j + 1) % 4 in nearestMapBorder's numbering;
// createSeaArea relies on this order.
constexpr std::array<Vector2, 4> kCorners = {Vector2{kTownMapSize, 0.0f}, Vector2{kTownMapSize, -kTownMapSize},
                                              Vector2{0.0f, -kTownMapSize}, Vector2{0.0f, 0.0f}};

bool closedWall(const Database::Town& town) { return (town.stickyFlags() & Database::Town::kClosedWall) != 0; }

// The control points, each further one only when it is not the one before it again.
Points distinctControlPoints(const Database::RoadSpline& spline)
{
    Points points;
    for (const Vector2 p : spline.points()) {
        if (points.empty() || Database::squaredDistance(p, points.back()) > kSamePoint) {
            points.push_back(p);
        }
    }
    return points;
}

} // namespace

void createTownAreas(Database::Town& town, const Shared::TownMapData& tables)
{
    const Database::RoadSpline* market = tables.spline(town.index, Shared::TownMapData::kMarket);
    if (market != nullptr && !market->points().empty()) {
        const Points area = distinctControlPoints(*market);
        // Fewer than three distinct points enclose no area. The ring road is sampled from the full
        // spline, not from the thinned points.
        if (area.size() > 2) {
            PolygonPointList::blockRing(area, town.map, PolygonPointList::Market);
            Points ring;
            sampleSpline(ring, *market);
            town.map.roads().createRing(ring);
        }
    }
    if (std::size_t{town.index} + 1 < tables.lockStart.size()) {
        // lockStart holds offsets: the town's splines run from its own entry up to the next
        // town's. The first missing spline ends the list.
        for (std::size_t i = tables.lockStart[town.index]; i < tables.lockStart[town.index + 1u]; ++i) {
            if (i >= tables.lockSplines.size() || !tables.lockSplines[i]) {
                break;
            }
            PolygonPointList::blockRing(tables.lockSplines[i]->points(), town.map, PolygonPointList::Locks);
        }
    }
    rebuildStreetArea(town, tables);
    if (!closedWall(town)) {
        createSeaArea(town, tables);
    }
}

void rebuildStreetArea(Database::Town& town, const Shared::TownMapData& tables)
{
    Points ring;
    Points coast;
    Vector2 normal;
    if (!closedWall(town) && coastToWallGate(town, tables, 0, coast, normal)) {
        ring.insert(ring.end(), coast.begin(), coast.size() == 1 ? coast.end() : coast.end() - 1);
    }
    for (std::size_t gate = 0; gate < 4; ++gate) {
        if (const Database::RoadSpline* spline = town.map.gateSpline(gate)) {
            const Points sampled = spline->samplePoints(kGateSplineSamples);
            ring.insert(ring.end(), sampled.begin(), sampled.end());
        }
    }
    if (!closedWall(town) && coastToWallGate(town, tables, 1, coast, normal)) {
        if (coast.size() == 1) {
            ring.push_back(coast.front());
        } else {
            // The second coast is added backwards without its last point, so that the ring closes
            // towards the first coast: points 0 to 4 go in as 3, 2, 1, 0.
            for (std::size_t i = coast.size() - 1; i-- > 0;) {
                ring.push_back(coast[i]);
            }
        }
    }
    // The old polygons go first, so that a rebuild replaces the street area and does not add to
    // it.
    town.map.clearStreetPolygons();
    PolygonPointList::blockRing(ring, town.map, PolygonPointList::Streets);
}

int nearestMapBorder(Vector2 p, Vector2& border)
{
    const std::array<float, 4> distance = {std::fabs(p.y - 0.0f), std::fabs(p.x - kTownMapSize),
                                           std::fabs(p.y + kTownMapSize), std::fabs(p.x - 0.0f)};
    // Starting from edge 2 and replacing it only on a smaller distance settles ties: the centre
    // (384, -384) gives 2. For (700, -100) the distances are 100, 68, 668 and 700, so the answer
    // is 1 with border point (768, -100).
    int best = 2;
    for (const int edge : {0, 1, 3}) {
        if (distance[static_cast<std::size_t>(edge)] < distance[static_cast<std::size_t>(best)]) {
            best = edge;
        }
    }
    switch (best) {
    case 0:
        border = {p.x, 0.0f};
        break;
    case 1:
        border = {kTownMapSize, p.y};
        break;
    case 2:
        border = {p.x, -kTownMapSize};
        break;
    default:
        border = {0.0f, p.y};
        break;
    }
    return best;
}

void createSeaArea(Database::Town& town, const Shared::TownMapData& tables)
{
    const Database::RoadSpline* c0 = tables.spline(town.index, Shared::TownMapData::kCoast0);
    const Database::RoadSpline* c1 = tables.spline(town.index, Shared::TownMapData::kCoast1);
    if (c0 == nullptr || c1 == nullptr || c0->points().empty() || c1->points().empty()) {
        return;
    }
    // The ring runs from the far end of coast 0 back to its start, then out along coast 1 to the
    // border.
    Points ring(c0->points().rbegin(), c0->points().rend());
    ring.insert(ring.end(), c1->points().begin(), c1->points().end());
    Vector2 border1;
    Vector2 border0;
    const int e1 = nearestMapBorder(c1->points().back(), border1);
    const int e0 = nearestMapBorder(c0->points().back(), border0);
    ring.push_back(border1);
    // Walks the border in rising edge order: from e1 = 1 to e0 = 3 it adds corners 1 and 2, (768,
    // -768) and (0, -768). Equal edges add no corner.
    for (int j = e1; j != e0; j = (j + 1) % 4) {
        ring.push_back(kCorners[static_cast<std::size_t>(j)]);
    }
    ring.push_back(border0);
    PolygonPointList::blockRing(ring, town.map, PolygonPointList::Sea);
}

void createPredefinedSiteLots(Database::Town& town, const Shared::TownMapData& tables)
{
    if (!town.map.lotListA().empty()) {
        return;
    }
    const std::size_t list = std::size_t{town.index} * Shared::TownMapData::kSiteKinds + kSiteKind;
    if (list >= tables.siteObjects.size()) {
        return;
    }
    const auto& sites = tables.siteObjects[list];
    const Vector2 centre = town.map.centre();
    std::vector<float> weights;
    for (const auto& site : sites) {
        const float dx = centre.x - site.x;
        const float dy = centre.y - site.y;
        weights.push_back(dx * dx + dy * dy);
    }
    for (std::size_t taken = 0; taken < sites.size(); ++taken) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < weights.size(); ++i) {
            // With >= the later of two equal sites wins: weights 9, 25, 25 are taken in the order
            // 2, 1, 0. A taken site gets -1, below any squared distance, so it cannot win again
            // while others remain.
            if (weights[i] >= weights[best]) {
                best = i;
            }
        }
        weights[best] = -1.0f;
        const auto& site = sites[best];
        const bool onStreet = town.map.findStreetAt({site.x, site.y}) != nullptr;
        // The map's own flag picks its second list.
        town.map.addPredefinedPlot(Database::Pose{site.x, site.y, site.z}, !onStreet);
    }
}

void promoteMarketLotRoads(Database::TownMapContents& map)
{
    Database::TownMap& roads = map.roads();
    for (std::size_t id = roads.segmentCount(); id-- > 0;) {
        const auto sid = static_cast<std::uint16_t>(id);
        const Database::RoadSegment* segment = roads.presentSegment(sid);
        if (segment == nullptr || segment->type() != PlotRoad || segment->points().size() < 3) {
            continue;
        }
        const auto& points = segment->points();
        // The road's two end points do not count, just those between them. The size test above
        // keeps size() - 2 from wrapping below zero.
        for (std::size_t i = points.size() - 2; i >= 1; --i) {
            if (map.findBuildingAt(points[i]) != nullptr) {
                roads.setSegmentType(sid, Street);
                break;
            }
        }
    }
}

} // namespace Shared::DbAccessRoads
