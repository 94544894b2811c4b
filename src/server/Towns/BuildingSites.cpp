/*
 * Finds a plot for a new building of a town or an office and queues the actions that put it there.
 * The building type decides which searches run and in what order: beside existing buildings, on
 * predefined lots or positions, along road sides, or at the walls and gates. The first search that
 * succeeds fills a plan, which the creation functions then turn into road, building and follow-up
 * actions. The searches also leave marks behind, closed link slots on buildings and side markers
 * on roads, so later searches pass over ground already tried. The area sums kept on the town
 * decide whether production goes inside the town or out, so they have to be up to date before such
 * a search.
 */
#include "server/Towns/BuildingSites.h"

#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/RoadConnections.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/Road/DbActionRoadTransform.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace Server {

namespace {

using Database::Building;
using Database::CollisionBox;
using Database::Office;
using Database::Town;
using Database::Vector2;
using Shared::RoadPlan;
using Shared::DbAccessRoads::corner;
using Shared::DbAccessRoads::normal;
namespace BuildingType = Database::BuildingType;

// Building types by their numbers in the rule tables.
constexpr std::uint8_t kLastBuildingType = BuildingType::kTraderHousing;


// The road kinds a site may face: the wall and gate roads, and the streets inside the town.
constexpr std::array<std::uint32_t, 4> kOuterKinds = {2, 3, 4, 5};
constexpr std::array<std::uint32_t, 6> kStreetKinds = {6, 11, 12, 15, 16, 17};
// The one street kind that createTownBuilding transforms when a trek square is built in front of
// it.
constexpr std::uint32_t kPlotRoad = 11;

// Link slots of a building: its two sides in the row and the one behind it.
constexpr std::size_t kLeft = 0;
constexpr std::size_t kRight = 1;
constexpr std::size_t kAhead = 2;
// The largest count of linked buildings at which a side slot is still tried. Above it
// besideBuilding offers only the slot ahead, and besideSameFarm skips the farm.
constexpr std::uint32_t kMaxGroup = 3;

// Site geometry: the gap kept to a neighbour, the distance from a road's centre line, the step
// between candidates along a road, and the room kept free beside a site.
constexpr float kGap = 0.025f;
constexpr float kRoadSide = 4.025f;
constexpr float kCandidateStep = 6.0f;
// Plots on the second side reach back towards the segment's start from their corner, so their
// first corner has to lie this far along to leave them room.
constexpr float kSecondSideStart = 12.0f;
// Equal to kRoadSide plus kCandidateStep: the first segment must be this long before its second
// side gets a candidate.
constexpr float kFirstSegmentSecondRun = 10.025f;
constexpr float kSideRoom = 8.0f;
constexpr float kLongestSegment = 1000.0f;
constexpr float kTowerOut = 6.0f;

// A road side marker: the top bit marks the side as full; a full road holds this on both sides.
constexpr std::uint8_t kFullBit = 0x80;
// As a plain number this is above any segment index below 255, so the "marker > i" test in
// walkRoadSides passes over a full side without looking at the bit.
constexpr std::uint8_t kFull = 255;

// The area of the town map's square.
constexpr float kMapArea = 768.0f * 768.0f;
// The two lots of a list a search takes: its last, or the one this many places before its end.
constexpr std::size_t kLotsBack = 50;

template <std::size_t N>
bool isOneOf(std::uint32_t value, const std::array<std::uint32_t, N>& set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool isActive(const Building& building)
{
    // A site whose counter has reached 0 already counts as active, even while its construction
    // record is still attached.
    return !building.construction || building.construction->counter() == 0;
}

bool isFarm(const Shared::DataMgr& rules, std::uint8_t type)
{
    // The range test has to come first: goodsFlags is indexed by production type, and the short
    // circuit keeps other types from reading it.
    return type <= BuildingType::kLastProduction &&
           (rules.tradeSystem.goodsFlags[type] & Shared::TradeSystemData::kGoodFarm) != 0;
}

bool slotFree(const Building& building, std::size_t slot)
{
    // An empty slot is not enough: trySlot closes a slot that yielded no plot, and nothing in
    // these searches opens it again.
    return !building.links[slot] && building.linkIndex[slot] != DbAccess::kLinkSlotClosed;
}

Database::Pose poseOf(const CollisionBox& box)
{
    const Vector2 c0 = corner(box, 0);
    return {c0.x, c0.y, box.heading()};
}

float boxArea(const CollisionBox& box)
{
    // The two edges that meet at corner 0 give the area, so the result holds for a box at any
    // heading.
    const Vector2 a = corner(box, 1) - corner(box, 0);
    const Vector2 b = corner(box, 3) - corner(box, 0);
    return std::sqrt(a.x * a.x + a.y * a.y) * std::sqrt(b.x * b.x + b.y * b.y);
}

// The length (along the front) and the depth of a building type's plot.
Vector2 sizeOf(std::uint8_t type)
{
    // The measures come from a box set up for the type at a default pose, so they agree with the
    // boxes that the searches later test for the same type.
    CollisionBox box;
    box.setFromPose({}, type);
    const Vector2 a = corner(box, 1) - corner(box, 0);
    const Vector2 b = corner(box, 3) - corner(box, 0);
    return {std::sqrt(a.x * a.x + a.y * a.y), std::sqrt(b.x * b.x + b.y * b.y)};
}

// Which sides of a candidate are widened when the room beside it is checked.
enum class Room : std::uint8_t { None, BothSides, Left, Right, Behind };

// A candidate plot of a type: inside the map square, on a street piece where one is needed, on no
// blocked piece, and with the room beside it free of buildings and of the map's objects.
bool siteIsFree(const Town& town, const CollisionBox& box, bool needStreet, Room room)
{
    const Database::TownMapContents& map = town.map;
    // The tests on bounds, street and blocked pieces use the plot itself. Only the last test uses
    // the widened copy, so the room beside a site may reach over the map's edge or a blocked
    // piece.
    if (Shared::DbAccessRoads::townMapBounds(box) != Shared::DbAccessRoads::PlacementFree) {
        return false;
    }
    if (needStreet && !map.hitsStreet(box)) {
        return false;
    }
    if (map.isAreaBlocked(box)) {
        return false;
    }
    // Beside a neighbour only the edge facing away from it is widened. The neighbour stands just
    // kGap away, so widening towards it by kSideRoom would make the plot collide with the very
    // building it joins.
    CollisionBox wide = box;
    switch (room) {
    case Room::None:
        break;
    case Room::BothSides:
        wide.pushEdge(1, kSideRoom);
        wide.pushEdge(3, kSideRoom);
        break;
    case Room::Left:
        wide.pushEdge(1, kSideRoom);
        break;
    case Room::Right:
        wide.pushEdge(3, kSideRoom);
        break;
    case Room::Behind:
        wide.pushEdge(2, kSideRoom);
        break;
    }
    return !map.hitsNodes(wide) && !map.hitsBuildingArea(wide);
}

void setPlan(RoadPlan& plan, const Database::Pose& pose, std::uint16_t road, std::int16_t edge)
{
    // The plan is cleared first, so a caller has to set the neighbour, the slot numbers or the lot
    // flag after this call. The searches come here only once a plot has been accepted, so a failed
    // search leaves the plan as it was.
    plan.clear();
    plan.position = {pose.x, pose.y, pose.heading};
    plan.road = road;
    plan.edge = edge;
}

// The road in front of a plot, into the plan.
void roadInFront(const Town& town, const CollisionBox& box, RoadPlan& plan)
{
    // Both numbers start as none, and a missing edge is turned into -1 because the plan keeps its
    // edge as a signed number.
    std::uint16_t edge = Shared::RoadPath::kNone;
    std::uint16_t road = Shared::RoadPath::kNone;
    Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town.map.roads());
    plan.road = road;
    plan.edge = edge == Shared::RoadPath::kNone ? std::int16_t{-1} : static_cast<std::int16_t>(edge);
}

// ---- The neighbours of one building ----

// The slot of the new building that takes the neighbour.
std::int32_t oppositeSlot(std::size_t slot)
{
    // A plot put on the neighbour's left has that neighbour on its own right, so the sides swap.
    // Across the slot ahead both buildings use the same slot number.
    return slot == kLeft ? static_cast<std::int32_t>(kRight) : slot == kRight ? static_cast<std::int32_t>(kLeft)
                                                                               : static_cast<std::int32_t>(kAhead);
}

Room roomOf(std::size_t slot)
{
    return slot == kLeft ? Room::Left : slot == kRight ? Room::Right : Room::Behind;
}

// The plot of the type in the neighbour's slot, shifted by `along` units: along the side edge
// for the side slots, along the back edge for the slot ahead.
CollisionBox slotPlot(const Building& neighbour, std::size_t slot, std::uint8_t type, float along)
{
    const CollisionBox& plot = neighbour.plot;
    const Vector2 length = normal(plot, 1); // along the front, towards the left side
    const Vector2 depth = normal(plot, 2);  // away from the road
    const Vector2 own = sizeOf(type);
    // A box grows from its corner 0 towards the left and away from the road, so each case works
    // out where the new corner 0 goes. The heading stays the neighbour's, which keeps the row
    // straight.
    Vector2 at = corner(plot, 0);
    if (slot == kLeft) {
        at = corner(plot, 1) + kGap * length + along * depth;
    } else if (slot == kRight) {
        // The new plot grows back towards the neighbour, so its corner is moved by its own length
        // and not the neighbour's: a plot 12 long starts 12.025 units to the right of the
        // neighbour's corner 0.
        at = at - (own.x + kGap) * length + along * depth;
    } else {
        at = corner(plot, 3) + kGap * depth + along * length;
    }
    CollisionBox box;
    box.setFromPose({at.x, at.y, plot.heading()}, type);
    return box;
}

// Tries the plots of one slot at the given shifts; the first free one goes into the plan with the
// neighbour and both slots. A slot that yields none is closed.
bool trySlot(const Town& town, Building& neighbour, std::size_t slot, std::uint8_t type,
             std::span<const float> shifts, bool needStreet, RoadPlan& plan)
{
    if (!slotFree(neighbour, slot)) {
        return false;
    }
    for (const float along : shifts) {
        const CollisionBox box = slotPlot(neighbour, slot, type, along);
        if (siteIsFree(town, box, needStreet, roomOf(slot))) {
            // The road and edge are copied from the neighbour without a new lookup. This is why
            // rowExtension and besideAny skip buildings whose road is negative.
            setPlan(plan, poseOf(box), static_cast<std::uint16_t>(neighbour.road), neighbour.sect);
            plan.record = &neighbour;
            plan.countA = static_cast<std::int32_t>(slot);
            plan.countB = oppositeSlot(slot);
            return true;
        }
    }
    // The slot is closed for every building type, not just the one tried here. The search thus
    // changes the neighbour even when it fails, although the town is passed as const.
    neighbour.linkIndex[slot] = DbAccess::kLinkSlotClosed;
    return false;
}

// Beside one building: its sides while its group is small, then the slot ahead.
bool besideBuilding(const Town& town, Building& neighbour, std::uint8_t type, RoadPlan& plan)
{
    constexpr std::array<float, 1> kOnce = {0.0f};
    // The sides come first so that rows grow lengthwise before they grow in depth. Each failed try
    // closes its slot, so a later search that reaches this building goes straight to what is still
    // open.
    if (Shared::DbAccess::countDistinctLinks(neighbour) <= kMaxGroup &&
        (trySlot(town, neighbour, kLeft, type, kOnce, true, plan) ||
         trySlot(town, neighbour, kRight, type, kOnce, true, plan))) {
        return true;
    }
    return trySlot(town, neighbour, kAhead, type, kOnce, true, plan);
}

// Farm buildings gather beside one of the office's farm buildings of the same type, in blocks.
bool besideSameFarm(const Town& town, Office& office, std::uint8_t type, RoadPlan& plan)
{
    const Database::RecordArray<Building> buildings = office.buildings;
    for (const auto& each : buildings) {
        if (!each || each->type != type) {
            continue;
        }
        Building& farm = *each;
        const std::uint32_t group = Shared::DbAccess::countDistinctLinks(farm);
        if (group > kMaxGroup) {
            continue;
        }
        // The three positions along the edge ahead, towards the side given: a lone farm fills the
        // far one first, a farm of a group the near one.
        const float third = sizeOf(type).x / 3.0f;
        // The shifts are thirds of the plot's length. For a length of 12 and side 1, a lone farm
        // tries 8, 4, 0 and a farm in a group 0, 4, 8; side -1 mirrors these towards the right.
        const auto aheadShifts = [third, group](float side) {
            return group < 2 ? std::array<float, 3>{2.0f * third * side, third * side, 0.0f}
                             : std::array<float, 3>{0.0f, third * side, 2.0f * third * side};
        };
        // A farm that already has a side neighbour tries the slot ahead first, shifted towards the
        // linked side, with the left taking precedence when both are linked. If that fails the
        // slot is closed, so the last try below returns at once for such a farm.
        const bool joined = farm.links[kLeft] || farm.links[kRight];
        if (joined && slotFree(farm, kAhead) &&
            trySlot(town, farm, kAhead, type, aheadShifts(farm.links[kLeft] ? 1.0f : -1.0f), false, plan)) {
            return true;
        }
        // Side plots may be staggered away from the road by thirds of the existing farm's depth:
        // 0, 4 and 8 for a depth of 12. Farms pass no street requirement, unlike the rows of
        // besideBuilding.
        const float depth = sizeOf(farm.type).y / 3.0f;
        const std::array<float, 3> alongSide = {0.0f, depth, 2.0f * depth};
        if (trySlot(town, farm, kLeft, type, alongSide, false, plan) ||
            trySlot(town, farm, kRight, type, alongSide, false, plan) ||
            trySlot(town, farm, kAhead, type, aheadShifts(1.0f), false, plan)) {
            return true;
        }
    }
    return false;
}

// A row extension: beside each production building of the office in the wanted state.
bool rowExtension(const Shared::DataMgr& rules, const Town& town, Office& office, std::uint8_t type, bool active,
                  RoadPlan& plan)
{
    const Database::RecordArray<Building> buildings = office.buildings;
    for (const auto& each : buildings) {
        // Farms are left out because they gather by besideSameFarm, and buildings without a road
        // because the new plot would take over their road number.
        if (!each || each->type > BuildingType::kLastProduction || isFarm(rules, each->type) || each->road < 0 ||
            isActive(*each) != active) {
            continue;
        }
        if (besideBuilding(town, *each, type, plan)) {
            return true;
        }
    }
    return false;
}

// Beside each building of the list that stands on a road and whose type the filter takes.
template <class Filter>
bool besideAny(const Town& town, const Database::RecordArray<Building>& list, std::uint8_t type, Filter filter,
               RoadPlan& plan)
{
    const Database::RecordArray<Building> buildings = list;
    for (const auto& each : buildings) {
        // The filter looks at the existing building's type, while the plot is measured for the new
        // type, so buildings of different types can share a row.
        if (each && each->road >= 0 && filter(each->type) && besideBuilding(town, *each, type, plan)) {
            return true;
        }
    }
    return false;
}

// ---- Predefined places ----

// The last lot of a list, or the lot kLotsBack places before its end.
bool predefinedLot(const Town& town, bool second, bool last, RoadPlan& plan)
{
    const std::vector<CollisionBox>& lots = second ? town.map.lotListB() : town.map.lotListA();
    if (lots.empty()) {
        return false;
    }
    // With 60 lots the index is 59 for the last one and 10 otherwise; with 50 or fewer the second
    // choice is lot 0. The size is compared before subtracting, since the unsigned difference
    // would wrap for a short list.
    const std::size_t index = last ? lots.size() - 1 : lots.size() >= kLotsBack ? lots.size() - kLotsBack : 0;
    const CollisionBox& lot = lots[index];
    setPlan(plan, poseOf(lot), Shared::RoadPath::kNone, -1);
    roadInFront(town, lot, plan);
    // The flag tells createBuilding to remove this lot from the town map. It is set last because
    // setPlan clears the plan.
    plan.flag = 1;
    return true;
}

// The fixed place of a town building or office in the town map data.
bool predefinedPosition(const Shared::DataMgr& rules, const Town& town, std::uint8_t type, RoadPlan& plan)
{
    const auto position = rules.townMaps.predefPosition(town.index, type);
    if (!position) {
        return false;
    }
    const Database::Pose pose{position->x, position->y, position->z};
    CollisionBox box;
    box.setFromPose(pose, type);
    // Only the map's bounds are tested for a fixed place; the street, blocked-piece and neighbour
    // tests of siteIsFree are not applied.
    if (Shared::DbAccessRoads::townMapBounds(box) != Shared::DbAccessRoads::PlacementFree) {
        return false;
    }
    setPlan(plan, pose, Shared::RoadPath::kNone, -1);
    roadInFront(town, box, plan);
    return true;
}

// ---- Road sides ----

// The candidates of one side of one segment; the first free one goes into the plan.
bool trySegmentSide(const Town& town, std::uint16_t road, std::size_t index, bool firstSegment, std::size_t side,
                    std::uint8_t type, bool needStreet, RoadPlan& plan)
{
    // The caller has to pass a present road and a segment of positive length with a point after
    // the index. walkRoadSides and roadSide check all this; a zero length would divide by zero
    // below.
    const auto& points = town.map.roads().presentSegment(road)->points();
    const Vector2 a = points[index];
    const Vector2 b = points[index + 1];
    const Vector2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const Vector2 unit{d.x / length, d.y / length};
    // The first side lies to the left of the road's direction, the second to its right; a plot
    // faces the road, so the second side's plots reach back from their corner.
    const Vector2 out = side == 0 ? Vector2{-unit.y, unit.x} : Vector2{unit.y, -unit.x};
    // The arguments are x before y because a heading is measured from the y axis. For a road
    // running along positive x, the first side faces out to (0, 1) and gets heading 0; the second
    // faces (0, -1) and gets pi.
    const float heading = std::atan2(out.x, out.y);
    // The corner's place along the segment and the length the segment must have are counted apart.
    // On a later segment of length 20 the run takes 6, 12 and 18, so the first side tries corners
    // at 0, 6 and 12 and the second at 12, 18 and 24. The last corner lies past the end, but its
    // plot reaches back. The first segment starts kRoadSide further on, which keeps plots off the
    // road's beginning.
    float along = side == 0 ? (firstSegment ? kRoadSide : 0.0f) : (firstSegment ? kSecondSideStart + kRoadSide
                                                                                 : kSecondSideStart);
    float run = side == 0 ? (firstSegment ? kRoadSide : kCandidateStep)
                          : (firstSegment ? kFirstSegmentSecondRun : kCandidateStep);
    for (; run <= length; run += kCandidateStep, along += kCandidateStep) {
        const Vector2 at = a + along * unit + kRoadSide * out;
        const Database::Pose pose{at.x, at.y, heading};
        CollisionBox box;
        box.setFromPose(pose, type);
        if (siteIsFree(town, box, needStreet, Room::BothSides)) {
            setPlan(plan, pose, road, static_cast<std::int16_t>(index));
            return true;
        }
    }
    return false;
}

// The walk along one road from where its sides are still open; a road that yields nothing is
// marked full on its open sides.
bool walkRoadSides(Town& town, std::uint16_t road, std::uint8_t type, bool needStreet, RoadPlan& plan)
{
    Database::RoadSegment* segment = town.map.roads().presentSegment(road);
    const auto& markers = segment->bytes();
    if ((markers[0] & kFullBit) != 0 && (markers[1] & kFullBit) != 0) {
        return false;
    }
    const auto& points = segment->points();
    // A marker holds the first segment not yet walked on its side. The smaller one is the start,
    // so the side that lags behind is caught up; a full side reads as 128 or more and does not
    // pull the start forward.
    for (std::size_t i = std::min(markers[0], markers[1]); i + 1 < points.size(); ++i) {
        const Vector2 d = points[i + 1] - points[i];
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Zero-length segments are skipped because the direction is found by dividing by the
        // length. Written as a negation, the test also skips a length that is not a number.
        if (!(length > 0.0f && length < kLongestSegment)) {
            continue;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            const std::uint8_t marker = segment->bytes()[side];
            if (marker > i) {
                continue;
            }
            // The marker moves on before the try, so one side of a segment is tried at most once,
            // whether or not it gives a plot and whatever type was asked for. At segment 3 an open
            // side's marker becomes 4, and the next search starts there for this side.
            segment->setSideMarker(side, static_cast<std::uint8_t>((marker & kFullBit) | ((i + 1) & 0x7F)));
            if (trySegmentSide(town, road, i, i == 0, side, type, needStreet, plan)) {
                return true;
            }
        }
    }
    // The whole road has now been walked without success, so the sides still open are closed and
    // later searches leave at the check above.
    for (std::size_t side = 0; side < 2; ++side) {
        if ((segment->bytes()[side] & kFullBit) == 0) {
            segment->setSideMarker(side, kFull);
        }
    }
    return false;
}

template <std::size_t N>
bool roadSide(Town& town, const std::array<std::uint32_t, N>& kinds, std::uint8_t type, bool needStreet,
              RoadPlan& plan)
{
    Database::TownMap& roads = town.map.roads();
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        // Numbers without a present segment have to be skipped here, since walkRoadSides uses the
        // segment without testing it. Roads are taken in the order of their numbers, so the lowest
        // one with a free plot wins.
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment != nullptr && isOneOf(segment->type(), kinds) &&
            walkRoadSides(town, static_cast<std::uint16_t>(id), type, needStreet, plan)) {
            return true;
        }
    }
    return false;
}

bool streetSide(Town& town, std::uint8_t type, RoadPlan& plan)
{
    return roadSide(town, kStreetKinds, type, true, plan);
}

bool outerSide(Town& town, std::uint8_t type, RoadPlan& plan)
{
    return roadSide(town, kOuterKinds, type, false, plan);
}

// ---- Towers ----

// The wall (0 to 2) a road of the kind carries, or none.
int wallOfKind(std::uint32_t kind)
{
    // Three road kinds count for each wall, so a tower standing on kind 16 is counted for wall 1,
    // the same as one on kind 3. New towers of onTheWall are placed only along kinds 2 to 4.
    switch (kind) {
    case 2:
    case 15:
    case 18:
        return 0;
    case 3:
    case 16:
    case 19:
        return 1;
    case 4:
    case 17:
    case 20:
        return 2;
    default:
        return -1;
    }
}

// A free-standing tower beside the wall: the walls with the fewest towers first.
bool onTheWall(const Town& town, std::uint8_t type, RoadPlan& plan)
{
    const Database::TownMap& roads = town.map.roads();
    std::array<std::uint32_t, 3> towers = {};
    for (const auto& building : town.buildings) {
        if (!building ||
            (building->type != BuildingType::kDefenseSentryTower &&
             building->type != BuildingType::kDefenseFortifiedTower) ||
            building->road < 0) {
            continue;
        }
        if (const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(building->road))) {
            if (const int wall = wallOfKind(road->type()); wall >= 0) {
                ++towers[static_cast<std::size_t>(wall)];
            }
        }
    }
    std::array<std::uint32_t, 3> order = {0, 1, 2};
    // The sort is stable, so walls with equal counts keep their order: with counts 2, 0, 0 the
    // walls are tried as 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&towers](std::uint32_t a, std::uint32_t b) {
        return towers[a] < towers[b];
    });
    for (const std::uint32_t wall : order) {
        for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
            const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
            if (segment == nullptr || segment->type() != 2 + wall) {
                continue;
            }
            const auto& points = segment->points();
            // The search starts at the third segment, leaving the first two of each wall road
            // without free-standing towers.
            for (std::size_t i = 2; i + 1 < points.size(); ++i) {
                const Vector2 d = points[i + 1] - points[i];
                const float length = std::sqrt(d.x * d.x + d.y * d.y);
                if (!(length > 0.0f)) {
                    continue;
                }
                const Vector2 unit{d.x / length, d.y / length};
                const Vector2 middle = points[i] + 0.5f * d;
                for (const float side : {1.0f, -1.0f}) {
                    const Vector2 out{-unit.y * side, unit.x * side};
                    // The front lies 10.025 units from the wall's centre line. The corner is moved
                    // back by half the tower's length, so a tower 8 long starts 4 units before the
                    // middle and is centred on the segment.
                    const Vector2 at = middle + (kRoadSide + kTowerOut) * out - 0.5f * sizeOf(type).x * Vector2{out.y, -out.x};
                    const Database::Pose pose{at.x, at.y, std::atan2(out.x, out.y)};
                    CollisionBox box;
                    box.setFromPose(pose, type);
                    if (siteIsFree(town, box, false, Room::None)) {
                        setPlan(plan, pose, static_cast<std::uint16_t>(id), static_cast<std::int16_t>(i));
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// A tower in the wall at a point of a gate's wall road.
bool atRoadPoint(const Town& town, std::uint16_t id, std::size_t index, std::uint8_t type, RoadPlan& plan)
{
    const Database::RoadSegment* road = town.map.roads().presentSegment(id);
    // A following point is needed because the tower's heading comes from the direction to it, so
    // the last point of a road cannot take a tower.
    if (road == nullptr || index + 1 >= road->points().size()) {
        return false;
    }
    const Vector2 p = road->points()[index];
    const Vector2 d = road->points()[index + 1] - p;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(length > 0.0f)) {
        return false;
    }
    const Vector2 out{-d.y / length, d.x / length};
    // The plot's corner lies on the road point itself, without the kRoadSide offset used
    // elsewhere, and it faces out on the left of the road's direction.
    const Database::Pose pose{p.x, p.y, std::atan2(out.x, out.y)};
    CollisionBox box;
    box.setFromPose(pose, type);
    if (!siteIsFree(town, box, false, Room::None)) {
        return false;
    }
    setPlan(plan, pose, id, static_cast<std::int16_t>(index));
    return true;
}

std::array<std::uint16_t, 3> gateRoads(const Town& town)
{
    const Database::TownMap& roads = town.map.roads();
    return {roads.getGateSlot(2), roads.getGateSlot(3), roads.getGateSlot(4)};
}

std::size_t pointCount(const Town& town, std::uint16_t id)
{
    // A gate without a present road counts as having no points, so the size tests of the gate
    // searches reject it before they subtract from the count.
    const Database::RoadSegment* road = town.map.roads().presentSegment(id);
    return road != nullptr ? road->points().size() : 0;
}

bool onGateRoad(const Town& town, std::uint8_t type, RoadPlan& plan)
{
    const auto gates = gateRoads(town);
    for (const std::uint16_t id : gates) {
        const std::size_t count = pointCount(town, id);
        // With 5 points this picks index 2. The size test keeps the unsigned subtraction from
        // wrapping and keeps this point apart from index 1, which the second pass uses.
        if (count > 4 && atRoadPoint(town, id, count - 3, type, plan)) {
            return true;
        }
    }
    // This second pass begins only after the first has failed at all three gates, so towers spread
    // over the gates before any gate is offered its other point.
    for (const std::uint16_t id : gates) {
        if (atRoadPoint(town, id, 1, type, plan)) {
            return true;
        }
    }
    return false;
}

bool furtherGateSites(const Town& town, std::uint8_t type, RoadPlan& plan)
{
    const auto gates = gateRoads(town);
    for (const std::uint16_t id : gates) {
        if (pointCount(town, id) > 6 && atRoadPoint(town, id, 3, type, plan)) {
            return true;
        }
    }
    for (const std::uint16_t id : gates) {
        const std::size_t count = pointCount(town, id);
        // With 10 points this picks index 5, which is clear of index 1, of index 3 above and of
        // index 7 that onGateRoad uses.
        if (count > 9 && atRoadPoint(town, id, count - 5, type, plan)) {
            return true;
        }
    }
    return false;
}

bool townHasType(const Town& town, std::uint8_t type)
{
    // The construction state is not looked at, so a building that is still a site also counts and
    // stops a second one from being placed.
    return std::any_of(town.buildings.begin(), town.buildings.end(),
                       [type](const auto& building) { return building && building->type == type; });
}

// ---- The search by type ----

bool productionSite(const Shared::DataMgr& rules, std::uint8_t type, Office* office, Town& town, RoadPlan& plan)
{
    if (isFarm(rules, type)) {
        // The office's own farms come first, then the outer roads; the streets are open to farms
        // only while the wall rings are unbuilt.
        return (office != nullptr && besideSameFarm(town, *office, type, plan)) || outerSide(town, type, plan) ||
               (Shared::DbAccessRoads::wallRingsUnbuilt(town) && streetSide(town, type, plan));
    }
    // A town with room tries the inside first: rows beside active buildings, lots of the first
    // list, then the streets. A full town skips these tries entirely, which also leaves the street
    // markers untouched. Either way the fallback is rows beside inactive buildings, lots of the
    // second list and the outer roads.
    if (!DbAccess::townIsFull(rules, town) &&
        ((office != nullptr && rowExtension(rules, town, *office, type, true, plan)) ||
         predefinedLot(town, false, false, plan) || streetSide(town, type, plan))) {
        return true;
    }
    return (office != nullptr && rowExtension(rules, town, *office, type, false, plan)) ||
           predefinedLot(town, true, false, plan) || outerSide(town, type, plan);
}

bool chapelGroupSite(Town& town, std::uint8_t type, RoadPlan& plan)
{
    const auto group = [](std::uint8_t each) {
        return each == BuildingType::kTownChapel || each == BuildingType::kTownHospital ||
               each == BuildingType::kTownSchool || each == BuildingType::kTownCoinage ||
               each == BuildingType::kTraderDepot || each == BuildingType::kTraderHousing;
    };
    // The last lot of the first list is taken while there is one; only then are rows beside
    // related buildings and the streets searched. traderSite differs in starting beside the
    // office's own buildings of the same type.
    return predefinedLot(town, false, true, plan) || besideAny(town, town.buildings, type, group, plan) ||
           streetSide(town, type, plan);
}

bool traderSite(Town& town, Office* office, std::uint8_t type, RoadPlan& plan)
{
    const auto same = [type](std::uint8_t each) { return each == type; };
    return (office != nullptr && besideAny(town, office->buildings, type, same, plan)) ||
           predefinedLot(town, false, true, plan) || streetSide(town, type, plan);
}

// The new road the plan asks for, as the road actions carry it.
Shared::RoadPath pathOf(const RoadPlan& plan)
{
    Shared::RoadPath path;
    path.points = plan.points;
    // The positions in the plan's number list are fixed: start road and edge, end road and edge,
    // then the committed number. Code that fills a plan has to keep to this order.
    path.startRoad = plan.ids[0];
    path.startEdge = plan.ids[1];
    path.endRoad = plan.ids[2];
    path.endEdge = plan.ids[3];
    path.committedId = plan.ids[4];
    path.state = plan.value;
    return path;
}

// The common part of the creation: the lot given up, the road laid and used, the building queued.
Building* createBuilding(ServerData& server, Town& town, Office* office, RoadPlan& plan, std::uint8_t type,
                         bool underConstruction)
{
    const Database::Pose pose{plan.position[0], plan.position[1], plan.position[2]};
    if (plan.flag != 0) {
        // The lot is named by its pose, so the plan's position must still be the one predefinedLot
        // took from it.
        queueAction(server, new Shared::DbActionTownMapPredefRemove(&town, pose.x, pose.y, pose.heading));
    }
    // This is read before any new road is queued, so it tells whether the plan's own road number
    // was known at the start.
    const bool unknownRoad = town.map.roads().presentSegment(plan.road) == nullptr;
    if (!plan.points.empty() || (office != nullptr && unknownRoad)) {
        if (!plan.points.empty()) {
            queueAction(server, new ServerActionRoadCreate(server, &town, pathOf(plan)));
        }
        CollisionBox box;
        box.setFromPose(pose, type);
        // The lookup has to follow the road's creation, since it finds the road among those of the
        // town's map. It replaces only the plan's road and edge, so the position stays valid for
        // the caller.
        roadInFront(town, box, plan);
    }
    if (plan.road != Shared::RoadPath::kNone) {
        DbAccess::activateRoadChain(&server, town, plan.road);
    }
    ServerActionTownCreateBuilding* action =
        DbAccess::fillCreateBuilding(server, town, office, pose, type, underConstruction);
    DbAccess::fillCreateBuildingSite(*action, plan);
    // A plan that came from trySlot already names its neighbour. Other plans get a chance here to
    // join a row that happens to continue at the site.
    if (!plan.record) {
        DbAccess::linkNeighbourBuilding(plan, *action);
    }
    queueAction(server, action);
    return action->building();
}

} // namespace

// The figures are fixed per type and not measured from plot boxes. A type that is not listed gives
// 0 and so adds nothing to the town's occupied area.
float DbAccess::buildingTypeArea(std::uint8_t type)
{
    if (type <= BuildingType::kLastProduction ||
        (type >= BuildingType::kTownTrekSquare && type <= BuildingType::kTownChapel) ||
        (type >= BuildingType::kTownFountainBig && type <= BuildingType::kTownCoinage) ||
        (type >= BuildingType::kTraderOffice && type <= BuildingType::kTraderHousing)) {
        return 144.0f;
    }
    switch (type) {
    case BuildingType::kTownHall:
    case BuildingType::kTownShipyard:
        return 384.0f;
    case BuildingType::kTownChurch:
        return 960.0f;
    case BuildingType::kTownTavern:
    case BuildingType::kTownGuild:
    case BuildingType::kTownMarketHall:
    case BuildingType::kTownBuilder:
        return 256.0f;
    case BuildingType::kTownMonument:
    case BuildingType::kDefenseSentryTower:
    case BuildingType::kDefenseSentryTowerWall:
    case BuildingType::kDefenseFortifiedTower:
    case BuildingType::kDefenseFortifiedTowerWall:
        return 64.0f;
    case BuildingType::kTownFountainSmall:
        return 16.0f;
    default:
        return 0.0f;
    }
}

// This is not a pure query: even a failed search can close link slots and advance road markers, so
// asking twice may give different answers. The office may be null, which only drops the tries
// beside its own buildings.
bool DbAccess::findBuildingSite(const Shared::DataMgr& rules, std::uint8_t type, Office* office, Town* town,
                                RoadPlan& plan)
{
    if (town == nullptr) {
        return false;
    }
    Town& t = *town;
    if (type <= BuildingType::kLastProduction) {
        return productionSite(rules, type, office, t, plan);
    }
    if (type == BuildingType::kTownHall || type == BuildingType::kTownChurch ||
        (type >= BuildingType::kTownTavern && type <= BuildingType::kTownCartDepot)) {
        // These types stand at most once in a town, so an existing one ends the search before the
        // fixed position is looked up.
        return !townHasType(t, type) && predefinedPosition(rules, t, type, plan);
    }
    switch (type) {
    case BuildingType::kTownShipyard:
        return !t.shipYard && (t.stickyFlags() & Town::kNoHarbour) == 0 && predefinedPosition(rules, t, type, plan);
    case BuildingType::kTownChapel:
    case BuildingType::kTownHospital:
    case BuildingType::kTownSchool:
    case BuildingType::kTownCoinage:
        return chapelGroupSite(t, type, plan);
    case BuildingType::kDefenseSentryTower:
    case BuildingType::kDefenseFortifiedTower:
        return onTheWall(t, type, plan);
    case BuildingType::kDefenseSentryTowerWall:
        return onGateRoad(t, type, plan);
    case BuildingType::kDefenseFortifiedTowerWall:
        // The fortified tower uses the same gate points as the sentry tower and then has further
        // points on long gate roads.
        return onGateRoad(t, type, plan) || furtherGateSites(t, type, plan);
    case BuildingType::kTraderOffice:
        return predefinedPosition(rules, t, type, plan);
    case BuildingType::kTraderDepot:
    case BuildingType::kTraderHousing:
        return traderSite(t, office, type, plan);
    default:
        // The market's stands, cranes and piers, the fountains and the square, gates, walls and
        // decorations are never placed by the search.
        return false;
    }
}

Building* DbAccess::createOfficeBuilding(ServerData& server, Office& office, RoadPlan& plan, std::uint8_t type,
                                         bool underConstruction)
{
    // An office without a town gets null, and nothing is queued.
    if (!office.town) {
        return nullptr;
    }
    return createBuilding(server, *office.town, &office, plan, type, underConstruction);
}

Building* DbAccess::createTownBuilding(ServerData& server, Town& town, RoadPlan& plan, std::uint8_t type,
                                       bool underConstruction)
{
    // The building is queued before the follow-up actions for the shipyard, the square's road or
    // the tower's wall.
    Building* building = createBuilding(server, town, nullptr, plan, type, underConstruction);
    const Database::Pose pose{plan.position[0], plan.position[1], plan.position[2]};
    if (type == BuildingType::kTownShipyard) {
        auto* yard = new ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>(server);
        yard->set(&town);
        queueAction(server, yard);
    } else if (type == BuildingType::kTownTrekSquare) {
        CollisionBox box;
        box.setFromPose(pose, type);
        std::uint16_t edge = Shared::RoadPath::kNone;
        std::uint16_t road = Shared::RoadPath::kNone;
        Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town.map.roads());
        const Database::RoadSegment* segment = town.map.roads().presentSegment(road);
        // The road is looked up afresh from the square's plot, and a street of another kind, or no
        // road at all, is left as it is.
        if (segment != nullptr && segment->type() == kPlotRoad) {
            queueAction(server, new Shared::DbActionRoadTransform(&town, road));
        }
    } else if (type == BuildingType::kDefenseSentryTower || type == BuildingType::kDefenseFortifiedTower) {
        DbAccess::attachTowerToWall(type, pose, &server, town);
    }
    return building;
}

void DbAccess::updateTownAreas(Town& town)
{
    float lots = 0.0f;
    for (const CollisionBox& lot : town.map.lotListA()) {
        lots += boxArea(lot);
    }
    float second = 0.0f;
    for (const CollisionBox& lot : town.map.lotListB()) {
        second += boxArea(lot);
    }
    town.setRealB(lots);
    // What neither list covers is kept as the rest and held at 0 or above. With lots of 100000 and
    // 200000 the rest is 589824 - 300000 = 289824.
    town.setRealPair(0, std::max(0.0f, kMapArea - lots - second));
}

void DbAccess::updateOccupiedArea(RuleContext&, Town& town)
{
    float occupied = 0.0f;
    for (const auto& building : town.buildings) {
        // The sum is built anew each time, so destroyed buildings drop out by themselves, and a
        // site counts only once it is active.
        if (building && building->type <= kLastBuildingType && isActive(*building)) {
            occupied += buildingTypeArea(building->type);
        }
    }
    town.setRealA(occupied);
}

bool DbAccess::townIsFull(const Shared::DataMgr& rules, const Town& town)
{
    // Only the lots of the first list count as room, and a town exactly at the limit is not full:
    // with a factor of 0.5 and 100000 of lots it is full above 50000. Both figures are as recent
    // as the last call of the two update functions.
    return town.realA() > rules.buildings.spaceFactor * town.realB();
}

// Meant to be called regularly: the town's byte counts the calls at which housing was short, and a
// house is started once the count reaches kDaysShort.
void DbAccess::triggerTownHouseBuilding(Town& town, ServerData& server)
{
    constexpr std::uint8_t kDaysShort = 10;
    constexpr std::uint32_t kContentLevel = 3;
    const Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    // The fill rate is a percentage, so the other side is multiplied by 100 instead of dividing
    // here. With values of 600 and 400 and a rate of 90, a count of 900 still fits (90000 against
    // 90000) and 901 does not. The 64-bit type keeps the products from overflowing 32 bits.
    const std::uint64_t room =
        (std::uint64_t{market->valueA()} + market->valueB()) * server.rules().buildings.fillRate;
    if (room >= std::uint64_t{market->countValue()} * 100) {
        town.setByteB(0);
        return;
    }
    if (town.wealth() <= kContentLevel) {
        // Low wealth lowers the count by one step instead of clearing it, so a short dip only
        // delays the house. The test against 0 stops the byte from wrapping to 255.
        town.setByteB(town.byteB() > 0 ? static_cast<std::uint8_t>(town.byteB() - 1) : 0);
        return;
    }
    // The count stops at the limit. Starting from 0, the tenth short call raises it to 10 and
    // searches at once.
    if (town.byteB() < kDaysShort) {
        town.setByteB(static_cast<std::uint8_t>(town.byteB() + 1));
    }
    if (town.byteB() < kDaysShort) {
        return;
    }
    const Database::RecordArray<Office> offices = town.offices;
    // The offices are tried from the last to the first; testing before the decrement lets the
    // unsigned index end at 0 without wrapping.
    for (std::size_t i = offices.size(); i-- > 0;) {
        Office* office = offices[i].get();
        if (office == nullptr || office->getOwnerValue() != Database::Trader::kComputerMerchant) {
            continue;
        }
        RoadPlan plan;
        if (findBuildingSite(server.rules(), BuildingType::kTraderHousing, office, &town, plan)) {
            createOfficeBuilding(server, *office, plan, BuildingType::kTraderHousing, true);
            // Only a house actually placed clears the count. When no office finds a plot it stays
            // at the limit, so the next short call searches again.
            town.setByteB(0);
            return;
        }
    }
}

} // namespace Server
