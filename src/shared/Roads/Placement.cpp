/*
 * Decides whether a building, small fountain or path may stand at a given place in a town, and
 * says why not through a placement code. The checks run in a fixed order, from map bounds and
 * blocked areas over other buildings to roads and street access, and the first failure is the one
 * reported. Predefined sites are matched against the town-map tables instead. Further functions
 * find the pose at a wall ring's start and a point along a line. The town is only read; results
 * come back as return values or through reference parameters.
 */
#include "shared/Roads/Placement.h"

#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Geometry.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadBoxes.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/TownAreas.h"

#include <cmath>
#include <vector>

namespace Shared::DbAccessRoads {

namespace {

using Database::Vector2;
namespace BuildingType = Database::BuildingType;

constexpr std::uint32_t kSchoolBlocked = 0x800;
constexpr std::uint32_t kCoinageBlocked = 0x1000;
// Housing per tenant unit below which a town counts as small in farmStreetRestriction.
constexpr std::uint32_t kSmallTown = 200;
constexpr float kTowerMargin = 8.025f;
constexpr float kWallTowerMargin = 4.0f;
constexpr float kRingBoxMargin = 8.05f;
constexpr float kFountainSide = 2.0f;
constexpr float kFountainSpacing = 256.0f; // squared: 16
constexpr float kRingUnbuiltLength = 12.0f;

Database::CollisionBox mapSquare()
{
    Database::CollisionBox square;
    square.setFromRay({1.0f, 0.0f}, {0.0f, -kTownMapSize / 2.0f}, kTownMapSize, kTownMapSize);
    return square;
}

// Towers set into the wall, which follow other rules than the free-standing ones.
bool isWallTower(std::uint32_t type)
{
    return type == BuildingType::kDefenseSentryTowerWall || type == BuildingType::kDefenseFortifiedTowerWall;
}

// The first building of the map's list overlapping the box after `after`, or null.
const Database::Building* nextOverlap(const Database::Town& town, const Database::CollisionBox& box,
                                      const Database::Building* after)
{
    // A null start makes the search begin at the head of the list, as the first call needs. After
    // the last building it must therefore end here, or the loops of the callers would start over
    // and never finish.
    Database::Building* start = after != nullptr ? after->chainNext.get() : nullptr;
    if (after != nullptr && start == nullptr) {
        return nullptr;
    }
    return town.map.hitsNodesFrom(box, start);
}

std::uint32_t housing(const Database::Town& town)
{
    const Database::TradeContainer* market = town.market();
    // The market's two housing counts follow its citizen count.
    return market != nullptr ? market->threeValue(0) + market->threeValue(1) : 0;
}

} // namespace

// The map square is convex, so a box with all four corners inside lies inside as a whole.
std::int32_t townMapBounds(const Database::CollisionBox& box)
{
    const Database::CollisionBox square = mapSquare();
    for (const Vector2 corner : box.cornerPoints()) {
        if (!square.containsPoint(corner)) {
            return PlacementBlocked;
        }
    }
    return PlacementFree;
}

// Holds a farm back from the street only when three things meet: little housing, a good flagged as
// farm, and realA at most a third of realB. A zero tenant count returns early because it is the
// divisor below.
std::int32_t farmStreetRestriction(const Database::Town& town, std::uint32_t type, const PlacementRules& rules)
{
    if (type > BuildingType::kLastProduction || rules.trade.tenants == 0) {
        return 0;
    }
    // Integer division: with 4 tenants, 799 gives 199 and counts as small, while 800 gives 200 and
    // does not. Without a market the housing is 0, so the town is small.
    const bool small = housing(town) / rules.trade.tenants < kSmallTown;
    const bool farm = (rules.trade.goodsFlags[type] & TradeSystemData::kGoodFarm) != 0;
    return small && farm && town.realA() * 3.0f <= town.realB() ? PlacementFarmOnStreet : PlacementFree;
}

// Production needs no street and may even be refused on one; town buildings and the types above
// kDefenseWall require one; towers do not care. Gates and walls are refused here, as is any type
// that no branch covers.
std::int32_t checkStreetAccess(std::uint32_t type, const Database::CollisionBox& box, const Database::Town& town,
                               const PlacementRules& rules)
{
    const bool street = town.map.hitsStreet(box);
    if (type <= BuildingType::kLastProduction) {
        return street ? farmStreetRestriction(town, type, rules) : PlacementFree;
    }
    if (type >= BuildingType::kTownChapel && type <= BuildingType::kTownCoinage) {
        const std::uint32_t flags = town.status.flagWord;
        // A set status bit rules out the school or the coinage in this town, wherever the box
        // lies.
        if ((type == BuildingType::kTownSchool && (flags & kSchoolBlocked) != 0) ||
            (type == BuildingType::kTownCoinage && (flags & kCoinageBlocked) != 0)) {
            return PlacementWrongType;
        }
        return street ? PlacementFree : PlacementNoStreet;
    }
    if (type == BuildingType::kDefenseGate || type == BuildingType::kDefenseWall) {
        return PlacementWrongType;
    }
    if (type >= BuildingType::kDefenseSentryTower && type <= BuildingType::kDefenseFortifiedTowerWall) {
        return PlacementFree;
    }
    if (type > BuildingType::kDefenseWall) {
        return street ? PlacementFree : PlacementNoStreet;
    }
    return PlacementWrongType;
}

// Splits into four rule sets: predefined sites, free-standing towers, wall towers and everything
// else. For the last the order of tests picks the reason given, so a box that is both off the map
// and on a road reports PlacementBlocked.
std::int32_t checkBuildingPlacement(std::uint32_t type, const Database::Town& town, const Database::CollisionBox& box,
                                    const PlacementRules& rules)
{
    if ((type >= BuildingType::kTownMarketStand && type <= BuildingType::kLastPredefined) ||
        type == BuildingType::kTraderOffice) {
        const auto position = rules.townMaps.predefPosition(town.index, type);
        const Vector2 corner = box.corner(0).point;
        // The comparison is exact, so only the table's own position and heading pass. A pose from
        // checkPredefinedSite has to be handed on unrounded.
        if (position && corner.x == position->x && corner.y == position->y && box.heading() == position->z) {
            return PlacementFree;
        }
        return PlacementWrongType;
    }
    // The box grown by the margin on all four edges is used against blocked areas and buildings,
    // the plain box against the map's edge, roads and outer ring boxes. A tower may thus stand
    // closer to a road than to a building.
    if (type == BuildingType::kDefenseSentryTower || type == BuildingType::kDefenseFortifiedTower) {
        Database::CollisionBox grown = box;
        for (std::uint32_t edge = 0; edge < 4; ++edge) {
            grown.pushEdge(edge, kTowerMargin);
        }
        if (townMapBounds(box) == PlacementBlocked || town.map.isAreaBlocked(grown)) {
            return PlacementBlocked;
        }
        if (town.map.hitsNodes(grown)) {
            return PlacementTaken;
        }
        if (roadsHitBox(town.map, box)) {
            return PlacementRoadThrough;
        }
        return hitsOuterWallRingBoxes(town, box) ? PlacementBlocked : PlacementFree;
    }
    if (isWallTower(type)) {
        if (town.map.hitsBlocked(box)) {
            return PlacementTaken;
        }
        Database::CollisionBox grown = box;
        for (std::uint32_t edge = 0; edge < 4; ++edge) {
            grown.pushEdge(edge, kWallTowerMargin);
        }
        // Walks through all overlaps, since the first may be harmless: within the margin only
        // gates and other wall towers count, and other buildings are passed over.
        for (const Database::Building* b = nextOverlap(town, grown, nullptr); b != nullptr;
             b = nextOverlap(town, grown, b)) {
            if (b->type == BuildingType::kDefenseGate || isWallTower(b->type)) {
                return PlacementTaken;
            }
        }
        return PlacementFree;
    }
    // Gates are exempt from the blocked-area test but not from the map's bounds.
    if (townMapBounds(box) == PlacementBlocked || (type != BuildingType::kDefenseGate && town.map.isAreaBlocked(box))) {
        return PlacementBlocked;
    }
    if (town.map.hitsNodes(box)) {
        return PlacementTaken;
    }
    if (roadsHitBox(town.map, box)) {
        return PlacementRoadThrough;
    }
    return checkStreetAccess(type, box, town, rules);
}

std::int32_t checkPlacementAtPose(const Database::Pose& pose, const Database::Town& town, std::uint32_t type,
                                  const PlacementRules& rules)
{
    Database::CollisionBox box;
    box.setFromPose(pose, type);
    return checkBuildingPlacement(type, town, box, rules);
}

// The usual tests, plus two of its own: the fountain must touch a street and keep its distance
// from other small fountains.
std::int32_t checkSmallFountainPlacement(const Database::CollisionBox& box, const Database::Town& town)
{
    if (townMapBounds(box) == PlacementBlocked || town.map.isAreaBlocked(box)) {
        return PlacementBlocked;
    }
    if (town.map.hitsNodes(box)) {
        return PlacementTaken;
    }
    if (roadsHitBox(town.map, box)) {
        return PlacementRoadThrough;
    }
    if (!town.map.hitsStreet(box)) {
        return PlacementNoStreet;
    }
    const Vector2 centre = box.getCentre();
    // The distance is taken between centres and compared squared: 15 apart gives 225 and is
    // refused, exactly 16 gives 256 and passes.
    for (const Database::Building* b = town.map.specialBuilding(); b != nullptr; b = b->chainNext.get()) {
        if (b->type == BuildingType::kTownFountainSmall &&
            Database::squaredDistance(b->plot.getCentre(), centre) < kFountainSpacing) {
            return PlacementBlocked;
        }
    }
    return PlacementFree;
}

std::int32_t checkSmallFountainAtPose(const Database::Pose& pose, const Database::Town& town)
{
    const float s = std::sin(pose.heading);
    const float c = std::cos(pose.heading);
    // Builds a transform from the heading and position: row 0 holds the turned x axis, row 3 the
    // place. The pose's y goes into the third component because the second is the height, which
    // stays 0.
    Database::CollisionBox::Transform transform = {};
    transform[0] = {c, 0.0f, -s, 0.0f};
    transform[3] = {pose.x, 0.0f, pose.y, 1.0f};
    Database::CollisionBox box;
    box.setFromTransform(transform, kFountainSide, kFountainSide);
    return checkSmallFountainPlacement(box, town);
}

// Fills in the pose as soon as the table has one, even if the site then turns out to be taken; on
// PlacementWrongType it is left alone.
std::int32_t checkPredefinedSite(const Database::Town& town, const Database::Trader* trader, std::uint32_t type,
                                 Database::Pose& pose, const PlacementRules& rules)
{
    if (!((type >= BuildingType::kTownMarketStand && type <= BuildingType::kLastPredefined) ||
          type == BuildingType::kTraderOffice)) {
        return PlacementWrongType;
    }
    const auto position = rules.townMaps.predefPosition(town.index, type);
    if (!position) {
        return PlacementWrongType;
    }
    pose = Database::Pose{position->x, position->y, position->z};
    // The office is counted per trader: it is taken only if this trader already has one in the
    // town, and without a trader it is free.
    if (type == BuildingType::kTraderOffice) {
        return trader != nullptr && trader->findOffice(&town) != nullptr ? PlacementTaken : PlacementFree;
    }
    Database::CollisionBox box;
    box.setFromPoseDefault(pose);
    // Only the first overlapping building is looked at, and it takes the site only if it has the
    // wanted type.
    const Database::Building* first = nextOverlap(town, box, nullptr);
    return first != nullptr && first->type == type ? PlacementTaken : PlacementFree;
}

// Gates do not count, so every overlap has to be visited rather than just the first.
bool plotFree(const Database::Town& town, const Database::CollisionBox& box)
{
    for (const Database::Building* b = nextOverlap(town, box, nullptr); b != nullptr; b = nextOverlap(town, box, b)) {
        if (b->type != BuildingType::kDefenseGate) {
            return false;
        }
    }
    return true;
}

// A ring counts as built once it has more than two points or is longer than 12. A missing ring, or
// a two-point stub of length 10, leaves it unbuilt; one built ring of the three is enough for
// false.
bool wallRingsUnbuilt(const Database::Town& town)
{
    const Database::TownMap& roads = town.map.roads();
    for (std::uint32_t type = WallRing0; type <= WallRing0 + 2; ++type) {
        const Database::RoadSegment* ring = roads.presentSegment(roads.getGateSlot(type));
        if (ring != nullptr && (ring->points().size() > 2 || ring->getLength() > kRingUnbuiltLength)) {
            return false;
        }
    }
    return true;
}

// Each outer ring has a box at its first point, turned to the normal of its first edge. The tested
// box is grown first, so the margin holds around it. While the wall rings are unbuilt, nothing is
// kept clear.
bool hitsOuterWallRingBoxes(const Database::Town& town, const Database::CollisionBox& box)
{
    if (wallRingsUnbuilt(town)) {
        return false;
    }
    Database::CollisionBox grown = box;
    grown.inflate(kRingBoxMargin);
    const Database::TownMap& roads = town.map.roads();
    for (std::uint32_t level = 0; level < 3; ++level) {
        const Database::RoadSegment* ring = roads.presentSegment(roads.getGateSlot(OuterRing0 + level));
        if (ring == nullptr || ring->points().size() < 2) {
            continue;
        }
        Vector2 d = ring->points()[1] - ring->points()[0];
        normalizeLength(d);
        Database::CollisionBox ringBox;
        alignToRoad({d.y, -d.x}, ringBox, ring->points()[0], level);
        if (ringBox.intersects(grown)) {
            return true;
        }
    }
    return false;
}

// Writes the plan only on success, so on false the caller still has its old values. The position
// holds corner 0 and the heading, the same form as the predefined positions.
bool wallRingStartPose(const Database::Town& town, std::uint32_t level, Shared::RoadPlan& plan)
{
    if (level > 2) {
        return false;
    }
    const Database::TownMap& roads = town.map.roads();
    const std::uint16_t id = roads.getGateSlot(WallRing0 + level);
    // The bound check comes first because an empty slot holds kNone, which is no index into the
    // segments.
    const Database::RoadSegment* ring = id < roads.segmentCount() ? roads.segment(id) : nullptr;
    if (ring == nullptr || ring->points().size() < 2) {
        return false;
    }
    Vector2 v = ring->points()[1] - ring->points()[0];
    v = {v.y, -v.x};
    normalizeLength(v);
    Database::CollisionBox box;
    alignToRoad(v, box, ring->points()[0], level + 1);
    plan.position = {box.corner(0).point.x, box.corner(0).point.y, box.heading()};
    plan.road = id;
    plan.edge = 0;
    return true;
}

// Two passes over the pieces, roads first and then buildings. Gate roads may be crossed, and gates
// and wall towers may be overlapped. With fewer than two points there is no piece and the result
// is true.
bool checkPathCollisions(const Database::Town& town, std::span<const Vector2> points)
{
    const Database::TownMap& roads = town.map.roads();
    const auto isGateRoad = [&roads](std::uint16_t id) {
        for (const auto& slot : roads.slotTableA()) {
            if (slot[0] == id || slot[2] == id) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        bool allowed = true;
        // A road is judged by its id alone, so one crossing of each is enough and the probe goes
        // on with the next road. The first road that is no gate road ends it.
        forEachCrossing(roads, points[i - 1], points[i], ProbeStep::NextRoad, [&](std::uint16_t id, std::uint16_t, Vector2) {
            allowed = isGateRoad(id);
            return allowed;
        });
        if (!allowed) {
            return false;
        }
    }
    for (std::size_t i = points.size(); i-- > 1;) {
        Database::CollisionBox piece;
        piece.setFromSegment(points[i - 1], points[i]);
        const Database::Building* b = nextOverlap(town, piece, nullptr);
        if (b != nullptr && b->type != BuildingType::kDefenseGate && !isWallTower(b->type)) {
            return false;
        }
    }
    return true;
}

// Finds the point at a share of the whole length, with the unit direction and index of its edge.
// With fewer than two points ok is false and the other outputs are untouched; fractions outside 0
// to 1 give the first or last point.
void pointAlongPolyline(Vector2& direction, std::span<const Vector2> polyline, bool& ok, float fraction,
                        Vector2& point, std::uint16_t& edge, float& length)
{
    ok = false;
    const std::size_t n = polyline.size();
    if (n < 2) {
        return;
    }
    std::vector<float> lengths;
    float total = 0.0f;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        lengths.push_back(std::sqrt(Database::squaredDistance(polyline[i + 1], polyline[i])));
        total += lengths.back();
    }
    length = total;
    const auto unitEdge = [&polyline](std::size_t k) {
        Vector2 d = polyline[k + 1] - polyline[k];
        normalizeLength(d);
        return d;
    };
    ok = true;
    if (fraction <= 0.0f) {
        point = polyline.front();
        direction = unitEdge(0);
        edge = 0;
        return;
    }
    if (fraction >= 1.0f) {
        point = polyline.back();
        direction = unitEdge(n - 2);
        edge = static_cast<std::uint16_t>(n - 2);
        return;
    }
    float b = fraction * total;
    std::size_t k = 0;
    // Takes edge lengths off until the rest is used up. For (0,0), (10,0), (10,20) and 0.5, b
    // starts at 15, is 5 after edge 0 and -15 after edge 1, so k is 1. The test on k keeps
    // rounding from running past the last edge.
    for (;;) {
        b -= lengths[k];
        if (!(b > 0.0f) || k + 2 >= n) {
            break;
        }
        ++k;
    }
    // Adding the length back gives the distance into the edge: in that example (-15 + 20) / 20 =
    // 0.25, which is the point (10,5).
    point = polyline[k] + (polyline[k + 1] - polyline[k]) * ((b + lengths[k]) / lengths[k]);
    direction = unitEdge(k);
    edge = static_cast<std::uint16_t>(k);
}

} // namespace Shared::DbAccessRoads
