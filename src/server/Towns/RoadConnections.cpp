/*
 * Joins buildings to a town's road network, leads roads around towers, raises the town wall with
 * its gates and turns planned roads into streets. Roads are laid by filling a RoadPath and handing
 * it to applyRoadPlan, which queues a road action or, without a server, changes the town map
 * itself. Plans take effect one after another, so a later step works on a network the earlier ones
 * have changed, and a road id noted before may have to be looked up again. The wall is checked as
 * a whole before its first road is laid.
 */
#include "server/Towns/RoadConnections.h"

#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Towns/BuildingSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/Road/DbActionRoadSplit.h"
#include "shared/DbAction/Road/DbActionRoadTransform.h"
#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/RoadBoxes.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPathCommit.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/RowRoads.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace Server {

namespace {

using Database::Building;
using Database::Town;
using Database::Vector2;
using Shared::RoadPath;
using Shared::DbAccessRoads::kNone;
namespace BuildingType = Database::BuildingType;

// Link slots.
constexpr std::size_t kLeft = 0;
constexpr std::size_t kRight = 1;
constexpr std::size_t kAhead = 2;
// The shared planners name a building's left side (slot 0, towards its side 1) by the flag.
constexpr bool kLeftSide = true;
constexpr bool kRightSide = false;

// Serves as the shortest row that gets roads in connectRowRoads as well.
constexpr std::uint8_t kFarmBlockSize = 4;
// A block of four is collected one further, to see a fifth member.
constexpr std::size_t kBlockOfFourLimit = 5;

// The tower's probes: straight out from each edge's middle, and from just outside an edge to both
// sides, cut back when they meet nothing.
constexpr float kStraightReach = 8.025f;
constexpr float kSideStart = 4.025f;
constexpr float kSideReach = 12.025f;
// A side probe looks 12.025 far, but one that meets nothing ends at 8.025, and the path around the
// tower turns there.
constexpr float kSideCut = 8.025f;
constexpr std::size_t kEdges = 4;

// Wall work per wall piece.
constexpr std::uint16_t kWorkPerPiece = 10;
// Gates 1 to 3 stand on the ring roads; 0 and 4 at the coasts need no gate building.
constexpr std::uint8_t kFirstRingGate = 1;
constexpr std::uint8_t kLastRingGate = 3;
// The pending gate-spline slots follow the four in use.
constexpr std::uint16_t kPendingSplineSlot = 4;

// The slot's index tells whether it is still open to planning; whether a building is joined there
// is told by the link itself.
bool slotOpen(const Building& building, std::size_t slot)
{
    return building.linkIndex[slot] == DbAccess::kLinkSlotOpen;
}

// A slot no building is joined at is closed; the row and block planners leave it alone after that.
void closeIfEmpty(Building& building, std::size_t slot)
{
    if (!building.links[slot]) {
        building.linkIndex[slot] = DbAccess::kLinkSlotClosed;
    }
}

std::uint32_t linkCount(const Building& building)
{
    return static_cast<std::uint32_t>(
        std::count_if(building.links.begin(), building.links.end(), [](const auto& link) { return bool(link); }));
}

// The buildings reachable through the link slots, breadth first from the building, at most `limit`.
std::vector<Building*> collectBlock(Building& building, std::size_t limit)
{
    // The vector is both the queue and the result: next moves through it while it grows. The
    // building itself is the first entry, and the search in the vector keeps links that lead back
    // from adding a member twice.
    std::vector<Building*> block = {&building};
    for (std::size_t next = 0; next < block.size() && block.size() < limit; ++next) {
        for (const auto& link : block[next]->links) {
            if (block.size() >= limit) {
                break;
            }
            if (link && std::find(block.begin(), block.end(), link.get()) == block.end()) {
                block.push_back(link.get());
            }
        }
    }
    return block;
}

// A plan counts once it has an end road; kNone there means it did not reach the network, and such
// a plan is not laid.
bool counts(const RoadPath& plan) { return plan.endRoad != kNone; }

void applyIfCounts(ServerData* server, Town& town, const RoadPath& plan)
{
    if (counts(plan)) {
        DbAccess::applyRoadPlan(server, town, plan);
    }
}

// The road extension from the building's side, laid when it meets the network.
void extendAt(ServerData* server, Building& building, bool side)
{
    RoadPath plan;
    Shared::DbAccessRoads::planBuildingAccess(building, side, plan);
    if (building.town) {
        applyIfCounts(server, *building.town, plan);
    }
}

// The answer depends on the type: the block's member count for a building in a production chain,
// the type itself for the later types up to the trader's office, and the row length, capped at
// 255, for the rest. A production type outside a chain falls through to the row roads.
std::uint8_t connect(Building& building, const Shared::DataMgr& rules, ServerData* server)
{
    const std::uint8_t type = building.type;
    if (type < BuildingType::kProductionCount) {
        if (BuildingTable::inProductionChain(rules, type)) {
            const std::uint32_t members = DbAccess::updateFarmBlock(building);
            // Roads are laid only while the block has exactly four members; smaller and larger
            // blocks just have their state updated.
            if (members == kFarmBlockSize) {
                DbAccess::connectFarmBlockRoads(server, building);
            }
            return static_cast<std::uint8_t>(members);
        }
    } else if (type <= BuildingType::kTraderOffice) {
        return type;
    }
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(DbAccess::connectRowRoads(server, building), 0xFF));
}

// ---- Tower probes ----

bool refusedKind(std::uint32_t kind) { return kind < 32 && ((DbAccess::kTowerRefusedKinds >> kind) & 1u) != 0; }

// The edge is the index of the road's point where the crossed stretch begins: edge 2 runs from
// point 2 to point 3. A road of kNone means nothing was met.
struct Crossing {
    std::uint16_t road = kNone;
    std::uint16_t edge = kNone;
    Vector2 point;
    bool found() const { return road != kNone; }
};

// Every road the probe from start to end crosses; the nearest is kept. False when one of them is of a
// kind the wall may not join.
bool probeRoads(const Database::TownMap& roads, Vector2 start, Vector2 end, Crossing& nearest)
{
    const Vector2 direction = end - start;
    // The direction is not normalised, so t is a fraction of the probe and 1 is its end. Starting
    // at 2 lets a crossing anywhere on the probe become the nearest.
    float best = 2.0f;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const auto road = static_cast<std::uint16_t>(id);
        const Database::RoadSegment* segment = roads.presentSegment(road);
        if (segment == nullptr) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < segment->points().size(); ++i) {
            float t = 0.0f;
            if (!Shared::DbAccessRoads::crossRoadEdge(i, t, *segment, start, direction)) {
                continue;
            }
            // The kind is checked before the distance, so a refused road fails the probe even when
            // a nearer allowed road has been met.
            if (refusedKind(segment->type())) {
                return false;
            }
            if (t < best) {
                best = t;
                nearest = {road, static_cast<std::uint16_t>(i), start + direction * t};
            }
        }
    }
    return true;
}

// The side entries are filled only when the straight probe met no road; otherwise they keep their
// defaults and must not be used as points.
struct EdgeProbes {
    Crossing straight;
    std::array<Crossing, 2> side;  // towards the previous edge's side, towards the next edge's
    std::array<Vector2, 2> sideEnd; // where each side probe ends: on its road, else cut back
};

// The edge of the road on which the point lies, if any.
bool edgeThrough(const Database::RoadSegment& segment, Vector2 point, std::uint16_t& edge)
{
    constexpr float kOnRoad = 1e-4f; // squared
    const auto& points = segment.points();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2 a = points[i];
        const Vector2 d = points[i + 1] - a;
        const float length = Shared::DbAccessRoads::squaredLength(d);
        // Projects the point onto the stretch and clamps it to the ends; a stretch of no length is
        // compared by its first point. For a stretch from (0, 0) to (10, 0) and the point (4,
        // 0.005), t is 0.4 and the squared distance 0.000025, which is under the limit of 0.0001.
        const float t = length > 0.0f ? std::clamp(Database::dot(point - a, d) / length, 0.0f, 1.0f) : 0.0f;
        if (Shared::DbAccessRoads::squaredLength(a + d * t - point) < kOnRoad) {
            edge = static_cast<std::uint16_t>(i);
            return true;
        }
    }
    return false;
}

// A road laid earlier may have split the road a probe met: the point's road is found again.
void relocate(const Database::TownMap& roads, Vector2 point, std::uint16_t& road, std::uint16_t& edge)
{
    // The recorded road is tried first, so a road that still holds the point keeps its id and only
    // its edge is refreshed. When no road passes through the point, both values stay as they were.
    const Database::RoadSegment* recorded = roads.presentSegment(road);
    if (recorded != nullptr && edgeThrough(*recorded, point, edge)) {
        return;
    }
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment != nullptr && edgeThrough(*segment, point, edge)) {
            road = static_cast<std::uint16_t>(id);
            return;
        }
    }
}

// Appends the point unless it stands on the last one (0.2 apart at the least).
void appendPoint(RoadPath& path, Vector2 point)
{
    constexpr float kSamePoint = 0.04f; // squared
    // Neighbouring side probes of a tower can end on the same spot, and this keeps the doubled
    // corner out of the path. With a plot 8 across, both ends lie 4 + 4.025 = 8.025 from the
    // centre on one axis and 8.025 on the other.
    if (path.points.empty() || Shared::DbAccessRoads::squaredLength(point - path.points.back()) >= kSamePoint) {
        path.points.push_back(point);
    }
}

// ---- Wall ----

bool ringGate(const Shared::DbAccessRoads::WallGate& gate)
{
    return gate.gate >= kFirstRingGate && gate.gate <= kLastRingGate;
}

// The pose whose plot of the type is centred on the box.
Database::Pose centredPose(const Database::CollisionBox& box, std::uint8_t type)
{
    Database::CollisionBox plot;
    // The plot is laid at the origin with the box's heading to learn how far its centre lies from
    // its pose. If that centre is (2, 0) and the box's is (50, 30), the pose becomes (48, 30).
    plot.setFromPose(Database::Pose{0.0f, 0.0f, box.heading()}, type);
    const Vector2 offset = box.getCentre() - plot.getCentre();
    return Database::Pose{offset.x, offset.y, box.heading()};
}

} // namespace

// ---- Laying plans ----

std::uint16_t DbAccess::applyRoadPlan(ServerData* server, Town& town, const RoadPath& plan)
{
    if (server != nullptr) {
        // The road action applies at once; held here to read the road it laid.
        const Core::RefPtr<ServerActionRoadCreate> action(new ServerActionRoadCreate(*server, &town, plan));
        queueAction(*server, action.get());
        return action->path().committedId;
    }
    // What the road action does, on the town map itself.
    RoadPath laid = plan;
    // A gate path is laid with exactly the points it was given. For other paths the start is
    // snapped and the end extended, which changes the path, so this works on a copy and must come
    // before the commit.
    if (laid.state != RoadPath::Gate) {
        Shared::DbAccessRoads::snapPathStart(town.map, laid);
        Shared::DbAccessRoads::extendPathEnd(laid, town.map);
    }
    Shared::DbAccessRoads::commitRoadPath(town.map, laid);
    return laid.committedId;
}

// ---- Buildings ----

std::uint8_t DbAccess::connectBuildingRoads(Building& building, ServerData* server)
{
    // Without a server this lays nothing and only answers the type; the overload that takes the
    // rules works on the town map directly.
    if (server == nullptr) {
        return building.type;
    }
    return connect(building, server->rules(), server);
}

std::uint8_t DbAccess::connectBuildingRoads(Building& building, const Shared::DataMgr& rules)
{
    return connect(building, rules, nullptr);
}

// The block's size is kept as the state of a single member. The first one found with a state other
// than 0 goes on carrying it, and only when there is none does the last one collected take over,
// so a growing block does not end up with two carriers. The state is capped at kFarmBlockTopLevel,
// the answer is not.
std::uint32_t DbAccess::updateFarmBlock(Building& building)
{
    const std::vector<Building*> block = collectBlock(building, kFarmBlockLimit);
    Building* carrier = block.back();
    for (Building* member : block) {
        if (member->state() != 0) {
            carrier = member;
            break;
        }
    }
    const auto count = static_cast<std::uint32_t>(block.size());
    carrier->setState(static_cast<std::uint8_t>(std::min<std::uint32_t>(count, kFarmBlockTopLevel)));
    return count;
}

std::uint32_t DbAccess::connectRowRoads(ServerData* server, Building& building)
{
    // Rows of fewer than four buildings get no road, and their slots stay open for a later call.
    const std::uint32_t length = Shared::DbAccess::buildingRowLength(building);
    if (length < kFarmBlockSize) {
        return length;
    }
    // At the building: its open left side, else its open right side.
    for (const std::size_t slot : {kLeft, kRight}) {
        if (slotOpen(building, slot)) {
            // An empty slot is closed whether or not its extension reaches the network, so the
            // next call for this building moves on to the other side.
            closeIfEmpty(building, slot);
            extendAt(server, building, slot == kLeft ? kLeftSide : kRightSide);
            break;
        }
    }
    // At the row's end: along the left links to the last building, else along the right ones to
    // the first; a link the neighbour does not return ends the walk without a road.
    const std::size_t ahead = building.links[kLeft] ? kLeft : kRight;
    const std::size_t back = ahead == kLeft ? kRight : kLeft;
    Building* end = &building;
    // The step limit ends the walk when the links of a row run in a circle. Each neighbour must
    // link back to the building just left, otherwise the function answers without a second road.
    for (std::uint32_t step = 0; step < length && end->links[ahead]; ++step) {
        Building* next = end->links[ahead].get();
        if (next->links[back].get() != end) {
            return length;
        }
        end = next;
    }
    extendAt(server, *end, ahead == kLeft ? kLeftSide : kRightSide);
    return length;
}

void DbAccess::connectFarmBlockRoads(ServerData* server, Building& building)
{
    const std::vector<Building*> block = collectBlock(building, kBlockOfFourLimit);
    // Only a fifth member is turned away here. A smaller block would pass, so the caller has to
    // make sure there are four, as connect does.
    if (block.size() >= kBlockOfFourLimit) {
        return;
    }
    // The inner members keep only their joined slots.
    std::uint32_t joinedAhead = 0;
    for (Building* member : block) {
        // Members with more than one link are the inner ones. In a straight row of four these are
        // the two in the middle and joinedAhead stays 0; in a square where each member is joined
        // beside and ahead, all four are inner, joinedAhead is 4 and the block has no ends.
        if (linkCount(*member) > 1) {
            for (const std::size_t slot : {kLeft, kRight, kAhead}) {
                closeIfEmpty(*member, slot);
            }
            joinedAhead += member->links[kAhead] ? 1 : 0;
        }
    }
    // The block's ends: the open side of each gets a road extension.
    Building* endA = nullptr;
    Building* endB = nullptr;
    Building* freeMember = nullptr;
    RoadPath planA;
    RoadPath planB;
    for (Building* member : block) {
        // Only members with a single link are ends. Their empty slots are closed in this pass even
        // if the planned road did not count.
        if (linkCount(*member) != 1 || !member->town) {
            continue;
        }
        Town& town = *member->town;
        const bool left = bool(member->links[kLeft]);
        const bool right = bool(member->links[kRight]);
        // An end joined only on its right is open to the left and becomes endA; one joined only on
        // its left becomes endB further down. A member whose single link is ahead has neither and
        // is kept as freeMember.
        if (!left && right) {
            Shared::DbAccessRoads::planBuildingAccess(*member, kLeftSide, planA);
            applyIfCounts(server, town, planA);
            endA = member;
        } else if (!left && !right && freeMember == nullptr) {
            freeMember = member;
        }
        closeIfEmpty(*member, kLeft);
        if (!right && left) {
            Shared::DbAccessRoads::planBuildingAccess(*member, kRightSide, planB);
            applyIfCounts(server, town, planB);
            endB = member;
        } else if (!left && !right && freeMember == nullptr) {
            freeMember = member;
        }
        closeIfEmpty(*member, kRight);
        closeIfEmpty(*member, kAhead);
    }
    // A flat block: roads behind it from both ends, and one to a member joined only ahead.
    if (joinedAhead < 2) {
        // The plans of the first pass are handed on and filled again, so the joining step at the
        // end works with what the last planner left in them.
        if (endB != nullptr && endB->town) {
            Shared::DbAccessRoads::planRowRoad(*endB, kRightSide, planB);
            applyIfCounts(server, *endB->town, planB);
        }
        if (endA != nullptr && endA->town) {
            Shared::DbAccessRoads::planRowRoad(*endA, kLeftSide, planA);
            applyIfCounts(server, *endA->town, planA);
        }
        if (freeMember != nullptr && freeMember->town) {
            // The free member takes the plan of a missing end. Take three in a row with the fourth
            // ahead of the rightmost: that one has two links and is no end, endB stays null, and
            // the free member's link goes into planB, so both plans can still count below.
            RoadPath& plan = endB == nullptr ? planB : planA;
            Shared::DbAccessRoads::planRowLink(*freeMember, plan);
            applyIfCounts(server, *freeMember->town, plan);
        }
    }
    // The two end roads are joined only when both plans reached the network; a single one leaves
    // nothing to connect.
    if (building.town && counts(planA) && counts(planB)) {
        RoadPath between;
        if (Shared::DbAccessRoads::joinDeadEnds(building.town->map, planA.endRoad, planB.endRoad, between)) {
            applyRoadPlan(server, *building.town, between);
        }
    }
}

// ---- Towers ----

namespace {

// The probes from the tower plot's four edges; false when one crosses a road the wall may not join.
bool probeTowerEdges(const Database::CollisionBox& box, const Database::TownMap& roads,
                     std::array<EdgeProbes, kEdges>& edges)
{
    using Shared::DbAccessRoads::midpoint;
    using Shared::DbAccessRoads::normal;
    for (std::size_t i = 0; i < kEdges; ++i) {
        const Vector2 m = midpoint(box.corner(i).point, box.corner((i + 1) % kEdges).point);
        const Vector2 n = normal(box, i);
        if (!probeRoads(roads, m, m + n * kStraightReach, edges[i].straight)) {
            return false;
        }
        // A road met straight ahead settles this edge, so its side probes are skipped.
        if (edges[i].straight.found()) {
            continue;
        }
        const Vector2 p = m + n * kSideStart;
        for (std::size_t k = 0; k < 2; ++k) {
            const Vector2 toward = normal(box, k == 0 ? i + kEdges - 1 : i + 1);
            Crossing& met = edges[i].side[k];
            if (!probeRoads(roads, p, p + toward * kSideReach, met)) {
                return false;
            }
            // A side probe always leaves an end point, on the road it met or at the shorter cut,
            // so the path around the plot has no gaps.
            edges[i].sideEnd[k] = met.found() ? met.point : p + toward * kSideCut;
        }
    }
    return true;
}

} // namespace

// Runs the same probes as attachTowerToWall and throws their results away. A plot with no road
// near it fits too; only a road of a refused kind gives false.
bool DbAccess::towerFitsWall(std::uint8_t type, const Database::Pose& plot, const Town& town)
{
    Database::CollisionBox box;
    box.setFromPose(plot, type);
    std::array<EdgeProbes, kEdges> edges;
    return probeTowerEdges(box, town.map.roads(), edges);
}

bool DbAccess::attachTowerToWall(std::uint8_t type, const Database::Pose& plot, ServerData* server, Town& town)
{
    Database::CollisionBox box;
    box.setFromPose(plot, type);
    const Database::TownMap& roads = town.map.roads();
    std::array<EdgeProbes, kEdges> edges;
    // All probes are done before the first road is laid, so a refusal leaves the town unchanged.
    if (!probeTowerEdges(box, roads, edges)) {
        return false;
    }
    std::array<bool, kEdges> hasRoad{};
    for (std::size_t i = 0; i < kEdges; ++i) {
        hasRoad[i] = edges[i].straight.found();
    }
    // A path starts at an edge without a road whose previous edge has one. With roads at edges 0
    // and 2, one path runs from 0 past edge 1 to 2 and another from 2 past edge 3 back to 0. With
    // a road at edge 0 only, a single path can go round edges 1, 2 and 3 and end where it began.
    // With no road at all, nothing is laid.
    for (std::size_t i = 0; i < kEdges; ++i) {
        const std::size_t previous = (i + kEdges - 1) % kEdges;
        if (hasRoad[i] || !edges[previous].straight.found()) {
            continue;
        }
        // Around the plot from the previous edge's road to the next road found.
        const Crossing& start = edges[previous].straight;
        RoadPath path;
        path.points.push_back(start.point);
        path.setStart(start.road, start.edge);
        for (std::size_t step = 0; step < kEdges; ++step) {
            const std::size_t j = (i + step) % kEdges;
            if (edges[j].straight.found()) {
                appendPoint(path, edges[j].straight.point);
                path.setEnd(edges[j].straight.road, edges[j].straight.edge);
                break;
            }
            // Marks the edge as passed, so the outer loop does not start another path at it.
            hasRoad[j] = true;
            appendPoint(path, edges[j].sideEnd[0]);
            appendPoint(path, edges[j].sideEnd[1]);
            // A road met on the way to the next edge ends the path early, at the point just
            // appended.
            if (edges[j].side[1].found()) {
                path.setEnd(edges[j].side[1].road, edges[j].side[1].edge);
                break;
            }
        }
        // The probes were taken before any path was laid, and a path laid earlier in this loop may
        // have split this road. The points still hold, but the ids and edges need to be found
        // again.
        relocate(roads, path.points.front(), path.startRoad, path.startEdge);
        if (path.endRoad != kNone) {
            relocate(roads, path.points.back(), path.endRoad, path.endEdge);
        }
        applyRoadPlan(server, town, path);
    }
    return true;
}

// ---- The town wall ----

std::uint32_t DbAccess::wallPieceCount(const WallPlan& plan)
{
    std::uint32_t pieces = 0;
    for (const auto& piece : plan.pieces) {
        // A line of n points makes n - 1 pieces, and the check for an empty one keeps the
        // subtraction from wrapping around. Lines of 5 and 3 points with one ring gate give 4 + 2
        // + 1 = 7 pieces.
        pieces += piece.points.empty() ? 0 : static_cast<std::uint32_t>(piece.points.size() - 1);
    }
    for (const auto& gate : plan.gates) {
        pieces += ringGate(gate) ? 1 : 0;
    }
    return pieces;
}

// Plans the ring from the given gate points and passes it on. The line must have exactly as many
// points as GatePoints holds, and wall work still open in the town refuses a new wall; in these
// cases the cost is 0.
bool DbAccess::buildTownWall(std::span<const Vector2> line, std::int32_t& cost, ServerData& server, Town& town)
{
    cost = 0;
    if (line.empty() || town.wallWork() != 0) {
        return false;
    }
    Shared::DbAccessRoads::GatePoints gates{};
    if (line.size() != gates.size()) {
        return false;
    }
    std::copy(line.begin(), line.end(), gates.begin());
    WallPlan plan;
    if (!Shared::DbAccessRoads::planWallRing(town, server.rules().townMaps, gates, plan.pieces, plan.gates)) {
        return false;
    }
    return buildPlannedWall(plan, cost, server, town);
}

// The cost is set before the site is checked, so after a false answer it may already hold the
// wall's price; callers must go by the result. Both checking loops come before the first road is
// laid, so a blocked wall leaves no half-built ring behind.
bool DbAccess::buildPlannedWall(const WallPlan& plan, std::int32_t& cost, ServerData& server, Town& town)
{
    cost = 0;
    if (town.wallWork() != 0) {
        return false;
    }
    const std::uint32_t pieces = wallPieceCount(plan);
    // A town without market or world has no wall price: the wall costs nothing then.
    const std::int32_t each =
        std::max(Shared::DbAccess::buildingCost(server.rules(), BuildingType::kDefenseWall, town), 0);
    cost = static_cast<std::int32_t>(pieces) * each;

    std::vector<Database::CollisionBox> gateBoxes;
    for (const auto& piece : plan.pieces) {
        if (!Shared::DbAccessRoads::checkPathCollisions(town, piece.points)) {
            return false;
        }
    }
    for (const auto& gate : plan.gates) {
        if (!ringGate(gate)) {
            continue;
        }
        Database::CollisionBox box;
        Shared::DbAccessRoads::alignToRoad(gate.direction, box, gate.position, gate.gate);
        if (!Shared::DbAccessRoads::plotFree(town, box)) {
            return false;
        }
        // The boxes are kept in the order of the ring gates. The building loop below skips the
        // same gates and takes them by boxAt, so both loops must use the same test.
        gateBoxes.push_back(box);
    }

    for (const auto& piece : plan.pieces) {
        RoadPath path;
        path.setGateRoad(piece.points, piece.part);
        applyRoadPlan(&server, town, path);
    }
    Database::TownMap& roads = town.map.roads();
    std::size_t boxAt = 0;
    for (const auto& gate : plan.gates) {
        if (!ringGate(gate)) {
            continue;
        }
        auto road = static_cast<std::uint16_t>(gate.segment);
        std::uint16_t edge = gate.index;
        const std::uint16_t outerGate = roads.getGateSlot(Shared::DbAccessRoads::OuterRing0 + gate.gate - 1);
        // The road is split only for a gate that names one and whose road is not already the one
        // in the outer ring's slot. Ring gates 1 to 3 use the slots OuterRing0 to OuterRing0 + 2.
        if (gate.segment >= 0 && road != outerGate) {
            // The split is applied when queued: the gate building stands on the road it makes.
            const std::size_t before = roads.segmentCount();
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionRoadSplit>(server, &town, road, gate.index,
                                                                                    gate.position));
            // The segment count tells whether the split made a new road: if it grew, the last id
            // is taken with edge 0, otherwise the planned road and edge stay.
            if (roads.segmentCount() > before) {
                road = static_cast<std::uint16_t>(roads.segmentCount() - 1);
                edge = 0;
            }
        }
        const Database::Pose pose = centredPose(gateBoxes[boxAt++], BuildingType::kDefenseGate);
        ServerActionTownCreateBuilding* create =
            fillCreateBuilding(server, town, nullptr, pose, BuildingType::kDefenseGate, false);
        // The site is set before queueing so that the action carries the road as it is after the
        // split.
        create->setSite(pose, road, edge);
        queueAction(server, create);
    }
    for (const auto& piece : plan.pieces) {
        if (!piece.spline) {
            continue;
        }
        // The wall's spline waits in its pending slot until the wall is finished.
        auto spline = Core::makeRef<Database::RoadSpline>();
        spline->reset(static_cast<std::uint32_t>(piece.spline->points().size()), Database::RoadSpline::kGate);
        for (std::size_t k = 0; k < piece.spline->points().size(); ++k) {
            spline->appendPoint(piece.spline->points()[k], piece.spline->tangents()[k]);
        }
        // Part 2, for example, waits in slot 4 + 2 = 6.
        spline->setSlot(static_cast<std::uint16_t>(kPendingSplineSlot + piece.part));
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionTownMapStreetAdd>(server, &town, spline.get()));
    }
    // Seven pieces give 70 units of work; the total is capped at 65535 to fit the field. While it
    // is not 0, both building functions refuse another wall.
    town.setWallWork(static_cast<std::uint16_t>(std::min<std::uint32_t>(pieces * kWorkPerPiece, 0xFFFF)));
    town.setWallMaterial(0);
    return true;
}

// ---- Planned roads ----

Database::RoadSegment* DbAccess::activateRoadChain(ServerData* server, Town& town, std::uint16_t road)
{
    Database::TownMap& roads = town.map.roads();
    Database::RoadSegment* start = roads.presentSegment(road);
    // A missing road gives null, and a road that is no longer a plot road is answered as it is.
    if (start == nullptr || start->type() != Shared::DbAccessRoads::PlotRoad) {
        return start;
    }
    const auto inUse = [](std::uint32_t kind) {
        return (kind >= Shared::DbAccessRoads::WallRing0 && kind <= Shared::DbAccessRoads::Street) ||
               kind == Shared::DbAccessRoads::MarketRing ||
               (kind >= Shared::DbAccessRoads::MainRing0 && kind <= Shared::DbAccessRoads::MainRing0 + 2);
    };
    // The search runs breadth first over plot roads, so the chain it finds has the fewest roads.
    // Parent holds the road each one was reached from; the starting road keeps kNone, which ends
    // the walk back.
    std::vector<std::uint16_t> parent(roads.segmentCount(), kNone);
    std::vector<bool> seen(roads.segmentCount(), false);
    std::deque<std::uint16_t> queue = {road};
    seen[road] = true;
    while (!queue.empty()) {
        const std::uint16_t current = queue.front();
        queue.pop_front();
        const Database::RoadSegment* segment = roads.presentSegment(current);
        // Both ends of the road are searched. Only roads found present enter the queue, so the
        // segment is not null here.
        for (const std::uint16_t at : {segment->junctionA(), segment->junctionB()}) {
            const Database::RoadJunction* junction = roads.junction(at);
            if (junction == nullptr) {
                continue;
            }
            for (const std::uint16_t next : junction->segments()) {
                const Database::RoadSegment* neighbour = roads.presentSegment(next);
                if (neighbour == nullptr || seen[next]) {
                    continue;
                }
                if (inUse(neighbour->type())) {
                    // Turns the chain into streets from the road that touches the network back to
                    // the starting one. If road 12 led to 15 and 15 to 18, and 18 meets a street,
                    // then 18, 15 and 12 are changed and the street itself is left alone.
                    for (std::uint16_t chain = current; chain != kNone; chain = parent[chain]) {
                        if (server != nullptr) {
                            queueAction(*server, new ServerActionDbUpdate<Shared::DbActionRoadTransform>(
                                                     *server, &town, chain, Shared::DbAccessRoads::Street));
                        } else {
                            roads.setSegmentType(chain, Shared::DbAccessRoads::Street);
                        }
                    }
                    return roads.presentSegment(road);
                }
                // Only plot roads carry the search on; a road of another kind that is not in use
                // blocks the way. Marking it when queued keeps circles of plot roads from running
                // forever.
                if (neighbour->type() == Shared::DbAccessRoads::PlotRoad) {
                    seen[next] = true;
                    parent[next] = current;
                    queue.push_back(next);
                }
            }
        }
    }
    // No road in use can be reached, so nothing was changed and the answered road is still a plot
    // road.
    return start;
}

} // namespace Server
