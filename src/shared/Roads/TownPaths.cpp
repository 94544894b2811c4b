/*
 * Finds ways through a town as lists of points, by three separate means. Along roads, findPath and
 * pathToMarketRing search the graph of segments and junctions, and the building, gate and cart
 * functions add the piece between a house front and its road; ringPath follows ring roads piece by
 * piece. Across open ground, findObstacleRoute bends a straight line round building boxes with
 * RouteSearch. For movement abreast, buildCorridor measures the free room beside a path first, and
 * corridorPath then draws a line at a sideways offset through it.
 */
#include "shared/Roads/TownPaths.h"

#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/Town.h"
#include "shared/DbAccess/TownBuildings.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <optional>

namespace Shared::DbAccessRoads {

namespace {

// Builds a table indexed by road type, 1 for a member and 0 otherwise. The types given must lie
// within the table, as they are not checked here.
constexpr RoadTypeSet typeSet(std::initializer_list<std::uint32_t> types)
{
    RoadTypeSet set{};
    for (const std::uint32_t type : types) {
        set[type] = 1;
    }
    return set;
}

// How far a unit's path leaves a building's front before it joins the road.
constexpr float kFrontReach = 8.05f;
// The probe reaches this far to both sides of the point, so it is 8 long in all.
constexpr float kProbeReach = 4.0f;
constexpr std::size_t kRingRoom = 64;
constexpr std::size_t kCartRoom = 10;

// The bounds test comes first, so a type beyond the table counts as not usable and is never read.
bool usableType(const RoadTypeSet& types, std::uint32_t type) { return type < types.size() && types[type] != 0; }

Vector2 frontMidpoint(const Database::Building& building)
{
    return midpoint(corner(building.plot, 0), corner(building.plot, 1));
}

// Appends points first..last of the list, upwards or downwards, skipping indices beyond it.
void appendRange(std::vector<Vector2>& out, const std::vector<Vector2>& points, std::ptrdiff_t first,
                 std::ptrdiff_t last)
{
    // Both ends are included and the order follows the arguments: 2 to 0 gives 2, 1, 0, and equal
    // ends give one point. Callers must test for an empty range themselves, since first > last
    // means downwards and not nothing.
    const auto count = static_cast<std::ptrdiff_t>(points.size());
    const std::ptrdiff_t step = first <= last ? 1 : -1;
    for (std::ptrdiff_t i = first;; i += step) {
        if (i >= 0 && i < count) {
            out.push_back(points[static_cast<std::size_t>(i)]);
        }
        if (i == last) {
            break;
        }
    }
}

// The search state of one road segment, in a list indexed by segment id. Following parent leads
// back to the segment the search began from, and atStart tells at which end of the parent the two
// meet.
struct SearchNode {
    float priority = 0.0f;
    std::int32_t parent = -1; // -1 unvisited, -2 not usable, else the segment reached from
    std::uint8_t atStart = 0; // reached through its parent's start junction
};

constexpr std::int32_t kUnvisited = -1;
constexpr std::int32_t kNotUsable = -2;

// Wall, main and outer rings of the same level share one group, so that a walk may pass from one
// kind to another. 0 stands for a road that is no ring.
std::uint32_t ringGroup(std::uint32_t type)
{
    for (std::uint32_t level = 0; level < 3; ++level) {
        if (type == WallRing0 + level || type == MainRing0 + level || type == OuterRing0 + level) {
            return WallRing0 + level;
        }
    }
    return 0;
}

// One direction of ringPath; a walk that comes back to a piece it has walked gives up.
bool walkRing(std::vector<Vector2>& out, const Database::TownMap& roads, std::uint16_t roadA, std::uint16_t i,
              std::uint16_t roadB, std::uint16_t j, bool forward)
{
    // Both roads must be present and of the same group, which ringPath checks before it calls. On
    // failure the points added so far stay in the list, and ringPath cuts them off.
    const std::uint32_t group = ringGroup(roads.presentSegment(roadA)->type());
    std::vector<std::uint16_t> walked{roadA};
    const auto& first = roads.presentSegment(roadA)->points();
    if (first.empty()) {
        return false;
    }
    const auto start = static_cast<std::ptrdiff_t>(std::min<std::size_t>(i, first.size() - 1));
    // Takes the rest of the first road from point i to the end the walk leaves by: its last point
    // when forward, its first when not.
    appendRange(out, first, start, forward ? static_cast<std::ptrdiff_t>(first.size()) - 1 : 0);
    std::uint16_t current = roadA;
    while (true) {
        const Database::RoadSegment* segment = roads.presentSegment(current);
        const Database::RoadJunction* junction =
            roads.junction(forward ? segment->junctionB() : segment->junctionA());
        if (junction == nullptr) {
            return false;
        }
        const std::uint16_t at = forward ? segment->junctionB() : segment->junctionA();
        std::uint16_t next = kNone;
        for (const std::uint16_t id : junction->segments()) {
            const Database::RoadSegment* candidate = roads.presentSegment(id);
            if (candidate == nullptr || ringGroup(candidate->type()) != group || candidate->points().size() <= 1) {
                continue;
            }
            // The next piece must begin, in walking direction, at the junction just reached. A
            // piece laid the other way round does not match, so the direction of the points never
            // flips during a walk.
            if ((forward ? candidate->junctionA() : candidate->junctionB()) == at) {
                next = id;
                break;
            }
        }
        // Without the look into walked, a closed ring that does not contain roadB would be
        // followed for ever.
        if (next == kNone || std::find(walked.begin(), walked.end(), next) != walked.end()) {
            return false;
        }
        walked.push_back(next);
        current = next;
        const auto& points = roads.presentSegment(next)->points();
        const auto last = static_cast<std::ptrdiff_t>(points.size()) - 1;
        if (next == roadB) {
            const auto stop = std::min<std::ptrdiff_t>(j, last);
            // The junction point is already in the list from the piece before, so it is left out.
            // With last = 5 and j = 2 a forward walk adds 1, 2 and a backward one 4, 3, 2; with j
            // = 0 a forward walk adds nothing.
            if (forward && stop >= 1) {
                appendRange(out, points, 1, stop);
            } else if (!forward && stop <= last - 1) {
                appendRange(out, points, last - 1, stop);
            }
            return true;
        }
        appendRange(out, points, forward ? 1 : last - 1, forward ? last : 0);
    }
}

// --- obstacle routes ---

// The building box that blocks a to b, walking the x-ordered box list from `start`; none when clear.
const Database::Building* sightBlocker(const Database::TownMapContents& map, const Database::Building* start, Vector2 a,
                                       Vector2 b)
{
    const float minX = std::min(a.x, b.x);
    const float maxX = std::max(a.x, b.x);
    const float minY = std::min(a.y, b.y);
    const float maxY = std::max(a.y, b.y);
    // A building blocks the line when one of its four sides is crossed. The cheap range tests on x
    // and y come before this one in both walks.
    const auto crosses = [a, b](const Database::Building& building) {
        for (std::size_t k = 0; k < 4; ++k) {
            const Vector2 p = corner(building.plot, k);
            const Vector2 q = corner(building.plot, (k + 1) % 4);
            if (edgesCross(p, q - p, a, b - a)) {
                return true;
            }
        }
        return false;
    };
    const auto yOverlap = [minY, maxY](const Database::CollisionBox& box) {
        return box.minY() < maxY && box.maxY() > minY;
    };
    // The list is ordered by the left side of the boxes, so the first box that starts beyond the
    // line ends the walk. The start box itself is looked at first, which lets RouteSearch learn
    // that its own box is in the way. The result is the first blocker in list order, not the
    // nearest to a.
    for (const Database::Building* box = start != nullptr ? start : map.specialBuilding(); box != nullptr;
         box = box->chainNext.get()) {
        if (box->plot.minX() > maxX) {
            break;
        }
        if (box->plot.maxX() > minX && yOverlap(box->plot) && crosses(*box)) {
            return box;
        }
    }
    // Without a start box the walk began at the head of the list, so there is nothing before it to
    // look at.
    if (start == nullptr) {
        return nullptr;
    }
    // Boxes start in x order but reach up to 28 further to the right.
    constexpr float kWidestBox = 28.0f;
    for (const Database::Building* box = start->chainPrev.get(); box != nullptr; box = box->chainPrev.get()) {
        // Going back, a box that ends left of the line does not end the walk, as an earlier one
        // may reach further right. With minX = 100 a box ending at 80 is passed over and one
        // ending at 71 stops the walk.
        if (box->plot.maxX() < minX - kWidestBox) {
            break;
        }
        if (box->plot.minX() < maxX && box->plot.maxX() > minX && yOverlap(box->plot) && crosses(*box)) {
            return box;
        }
    }
    return nullptr;
}

// One open task of the route search: get round box from the position in waypoints[0]. A count of 0
// means that the position is the parent's, so the node adds no points to the route. The root has
// parent -1.
struct RouteNode {
    const Database::Building* box = nullptr;
    std::array<Vector2, 3> waypoints; // from the goal side back; the first is the node's position
    std::uint8_t count = 0;
    std::int32_t parent = -1;
};

// The last leg, whose first waypoint has a clear line to the goal; the parent leads back through
// the nodes to the root.
struct RouteEnd {
    std::array<Vector2, 3> waypoints;
    std::uint8_t count = 0;
    std::int32_t parent = -1;
};

constexpr std::size_t kRouteRoom = 128;
// Bounds the work on a crowded map; add drops further nodes, so a search may then end without a
// route.
constexpr std::size_t kMaxRouteNodes = 250;

// What expand knows of a box corner. Seen, Hidden and SideTracked come from the look from the
// node's position: clear, behind the box itself, or behind another one. Detour is a seen corner
// from which the box itself hides the goal. LeadsOn is a reachable corner with another box before
// the goal. Passed was used on the way round, and Closed leads nowhere new.
enum class CornerState : std::uint8_t { None, Seen, Hidden, Closed, SideTracked, Detour, LeadsOn, Passed };

// box is the building to get round next, and waypoints are the points walked to reach the corner,
// the goal side first. Both matter just for LeadsOn and, without waypoints, SideTracked.
struct CornerInfo {
    CornerState state = CornerState::None;
    const Database::Building* box = nullptr;
    std::array<Vector2, 3> waypoints;
    std::uint8_t count = 0;
};

// A breadth-first search over boxes to get round, begun with add for the root, then run, then
// route if run answered true. Nodes are expanded in the order they were added and the first clear
// line to the goal ends the search, so the route is not necessarily the shortest.
class RouteSearch {
public:
    RouteSearch(const Database::TownMapContents& map, Vector2 goal) : m_map(map), m_goal(goal)
    {
        m_nodes.reserve(kRouteRoom);
    }

    void add(const RouteNode& node)
    {
        if (m_nodes.size() < kMaxRouteNodes) {
            m_nodes.push_back(node);
        }
    }

    bool run()
    {
        // expand appends to m_nodes during this loop, so the loop goes by index and reads the size
        // afresh.
        for (std::size_t i = 0; i < m_nodes.size() && !m_end; ++i) {
            expand(i);
        }
        return m_end.has_value();
    }

    // s, the end node's waypoints, then each parent's, back to the root.
    void route(std::vector<Vector2>& out) const
    {
        // Needs a run that answered true, as m_end is read unchecked. Since the search starts at
        // the far end and works towards the goal, following the parents gives the points in
        // walking order, and the root's own position closes the list.
        out.push_back(m_goal);
        out.insert(out.end(), m_end->waypoints.begin(), m_end->waypoints.begin() + m_end->count);
        for (std::int32_t n = m_end->parent; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].parent) {
            const RouteNode& node = m_nodes[static_cast<std::size_t>(n)];
            out.insert(out.end(), node.waypoints.begin(), node.waypoints.begin() + node.count);
        }
    }

private:
    // Tells whether the box was already tried from the same position. Nodes with a count of 0
    // share their parent's position, so the walk goes up through them and ends with the first node
    // that has waypoints of its own. Without this test two boxes could send the search back and
    // forth between them; after a real move a box may be met again.
    bool onChain(std::size_t index, const Database::Building* box) const
    {
        for (auto n = static_cast<std::int32_t>(index); n >= 0;) {
            const RouteNode& node = m_nodes[static_cast<std::size_t>(n)];
            if (node.box == box) {
                return true;
            }
            if (node.count > 0) {
                break;
            }
            n = node.parent;
        }
        return false;
    }

    // waypoints must hold no more than three points, the room in RouteEnd, ordered from the goal
    // side back.
    void finish(std::size_t parent, std::initializer_list<Vector2> waypoints)
    {
        RouteEnd end;
        std::copy(waypoints.begin(), waypoints.end(), end.waypoints.begin());
        end.count = static_cast<std::uint8_t>(waypoints.size());
        end.parent = static_cast<std::int32_t>(parent);
        m_end = end;
    }

    void expand(std::size_t index)
    {
        // A copy, since add may outgrow the reserved 128 and move the nodes in memory.
        const RouteNode node = m_nodes[index];
        const Database::Building* o = node.box;
        if (o == nullptr) {
            return;
        }
        const Vector2 x = node.waypoints[0];
        std::array<Vector2, 4> p;
        for (std::size_t k = 0; k < 4; ++k) {
            // Moves the corner outwards by the normals of the two sides that meet there, for
            // corner 0 those of sides 0 and 3. The route then passes beside the walls and its
            // lines do not touch the box's own sides.
            p[k] = corner(o->plot, k) + normal(o->plot, k) + normal(o->plot, (k + 3) % 4);
        }
        std::array<CornerInfo, 4> corners;
        // The walk through the list starts at this node's box, near where blockers are likely, and
        // finds the box itself first when it is in the way.
        const auto sight = [this, o](Vector2 a, Vector2 b) { return sightBlocker(m_map, o, a, b); };
        // First step: sort the four corners by what can be seen from the node's position x.
        for (std::size_t k = 0; k < 4; ++k) {
            const Database::Building* blocker = sight(p[k], x);
            if (blocker == nullptr) {
                corners[k].state = CornerState::Seen;
            } else if (blocker == o) {
                corners[k].state = CornerState::Hidden;
            } else if (onChain(index, blocker)) {
                corners[k].state = CornerState::Closed;
            } else {
                corners[k] = {CornerState::SideTracked, blocker, {}, 0};
            }
        }
        // Second step: look from the visible corners to the goal. The first corner in index order
        // with a clear line ends the whole search, whatever its distance.
        for (std::size_t k = 0; k < 4; ++k) {
            if (corners[k].state != CornerState::Seen) {
                continue;
            }
            const Database::Building* blocker = sight(m_goal, p[k]);
            if (blocker == nullptr) {
                finish(index, {p[k]});
                return;
            }
            if (blocker == o) {
                corners[k].state = CornerState::Detour;
            } else if (onChain(index, blocker)) {
                corners[k].state = CornerState::Closed;
            } else {
                corners[k] = {CornerState::LeadsOn, blocker, {p[k]}, 1};
            }
        }
        // Third step: where the box itself hides the goal from a visible corner i, go on round the
        // box to a neighbour corner that was hidden from x. For i = 0 these are 3 and then 1, and
        // the corner opposite is 2.
        for (std::size_t i = 0; i < 4; ++i) {
            if (corners[i].state != CornerState::Detour) {
                continue;
            }
            // Stays closed unless one of the two neighbours gives something better below.
            corners[i].state = CornerState::Closed;
            for (const std::size_t j : {(i + 3) % 4, (i + 1) % 4}) {
                if (corners[j].state != CornerState::Hidden) {
                    continue;
                }
                // Another box stands between the two corners, so it has to be got round first,
                // unless it was already tried from this position.
                if (const Database::Building* blocker = sight(p[j], p[i])) {
                    if (onChain(index, blocker)) {
                        corners[i].state = CornerState::Closed;
                    } else {
                        corners[i] = {CornerState::SideTracked, blocker, {}, 0};
                    }
                    continue;
                }
                corners[i].state = CornerState::Passed;
                const Database::Building* blocker = sight(m_goal, p[j]);
                if (blocker == nullptr) {
                    finish(index, {p[j], p[i]});
                    return;
                }
                if (blocker != o) {
                    // The state is no longer Hidden after this, so a later detour corner cannot
                    // take the same corner again.
                    corners[j] = {CornerState::LeadsOn, blocker, {p[j], p[i]}, 2};
                    continue;
                }
                corners[j].state = CornerState::Passed;
                // The box hides the goal from the neighbour too, so the corner opposite i comes
                // next, reached through both others.
                const std::size_t k = (i + 2) % 4;
                if (corners[k].state != CornerState::Hidden) {
                    continue;
                }
                const Database::Building* far = sight(m_goal, p[k]);
                if (far == nullptr) {
                    finish(index, {p[k], p[j], p[i]});
                    return;
                }
                corners[k] = {CornerState::LeadsOn, far, {p[k], p[j], p[i]}, 3};
            }
        }
        // Corners that were reached go into the queue before the side tracks, so nodes that made
        // headway are expanded first.
        for (const CornerInfo& c : corners) {
            if (c.state == CornerState::LeadsOn) {
                add({c.box, c.waypoints, c.count, static_cast<std::int32_t>(index)});
            }
        }
        for (const CornerInfo& c : corners) {
            if (c.state == CornerState::SideTracked) {
                // The position stays x and the count is 0, so that route does not list the same
                // point twice.
                add({c.box, {x}, 0, static_cast<std::int32_t>(index)});
            }
        }
    }

    // A reference, so the map must outlive the search and its buildings must not change meanwhile.
    const Database::TownMapContents& m_map;
    Vector2 m_goal;
    // Queue and tree in one: nodes are never removed, so the parent indices stay valid.
    std::vector<RouteNode> m_nodes;
    // Set once a line to the goal is clear, which also stops run.
    std::optional<RouteEnd> m_end;
};

} // namespace

const RoadTypeSet kMarketSet = typeSet({MarketRing});
const RoadTypeSet kInnerSet = typeSet({Street, MarketRing, MainRing0, MainRing0 + 1, MainRing0 + 2});
const RoadTypeSet kConnectableSet = typeSet({WallRing0, WallRing0 + 1, WallRing0 + 2, WallRoad, Street, PlotRoad,
                                             MarketRing, MainRing0, MainRing0 + 1, MainRing0 + 2});
// The connectable set without plot roads; kOuterSet adds the outer rings to this one.
const RoadTypeSet kBattleSet = typeSet({WallRing0, WallRing0 + 1, WallRing0 + 2, WallRoad, Street, MarketRing,
                                        MainRing0, MainRing0 + 1, MainRing0 + 2});
const RoadTypeSet kOuterSet =
    typeSet({WallRing0, WallRing0 + 1, WallRing0 + 2, WallRoad, Street, MarketRing, MainRing0, MainRing0 + 1,
             MainRing0 + 2, OuterRing0, OuterRing0 + 1, OuterRing0 + 2});

// Appends the road points between edge edgeA of roadA and edge edgeB of roadB, where edge e runs
// from point e to e + 1. The list is not cleared, and nothing is added when the answer is false.
// The search runs from roadB back to roadA, so that the parent links can then be followed forwards
// from A. roadA must be of a type in the set; roadB need not be.
bool findPath(std::vector<Vector2>& points, const Database::TownMap& roads, std::uint16_t roadA, std::uint16_t edgeA,
              std::uint16_t roadB, std::uint16_t edgeB, const RoadTypeSet& types)
{
    const std::size_t count = roads.segmentCount();
    if (roadA >= count || roadB >= count || roads.segment(roadA) == nullptr || roads.segment(roadB) == nullptr) {
        return false;
    }
    const auto& pointsA = roads.segment(roadA)->points();
    // On one road the points between the two edges are enough: 1 to 4 gives 2, 3, 4, and 4 to 1
    // gives 4, 3, 2. The same edge gives no points and still counts as found, and the type set is
    // not asked.
    if (roadA == roadB) {
        if (edgeA < edgeB) {
            appendRange(points, pointsA, edgeA + 1, edgeB);
        } else if (edgeA > edgeB) {
            appendRange(points, pointsA, edgeA, edgeB + 1);
        }
        return true;
    }
    if (pointsA.empty()) {
        return false;
    }
    // The search is drawn towards this point; an edge index beyond the list falls back to the
    // first point.
    const Vector2 target = edgeA < pointsA.size() ? pointsA[edgeA] : pointsA[0];
    std::vector<SearchNode> nodes(count);
    for (std::size_t id = 0; id < count; ++id) {
        const Database::RoadSegment* segment = roads.segment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !usableType(types, segment->type())) {
            nodes[id].parent = kNotUsable;
        }
    }
    // open keeps finished roads before index k and waiting ones after it. roadB is its own parent,
    // which marks it as visited and replaces a not usable mark from the loop above.
    std::vector<std::uint16_t> open{roadB};
    nodes[roadB].parent = roadB;
    nodes[roadB].priority = 0.0f;
    for (std::size_t k = 0; k < open.size() && nodes[roadA].parent < 0; ++k) {
        // Brings the waiting road with the lowest priority to position k. The priority is just the
        // squared distance to the target, without the way already covered, so the path found need
        // not be the shortest.
        for (std::size_t i = k + 1; i < open.size(); ++i) {
            if (nodes[open[i]].priority < nodes[open[k]].priority) {
                std::swap(open[i], open[k]);
            }
        }
        const std::uint16_t s = open[k];
        const Database::RoadSegment& segment = *roads.segment(s);
        for (const std::uint16_t at : {segment.junctionA(), segment.junctionB()}) {
            const Database::RoadJunction* junction = roads.junction(at);
            if (junction == nullptr) {
                continue;
            }
            const std::uint8_t atStart = at == segment.junctionA() ? 1 : 0;
            for (const std::uint16_t n : junction->segments()) {
                if (n >= count || nodes[n].parent != kUnvisited) {
                    continue;
                }
                // Safe to follow: an id without a segment was marked not usable above and has been
                // skipped by now.
                const Database::RoadSegment& next = *roads.segment(n);
                if (next.points().empty()) {
                    nodes[n].parent = kNotUsable;
                    continue;
                }
                float priority = 0.0f;
                // The distance is taken at the far end, where the search would come out after
                // walking this road.
                if (next.junctionA() == at) {
                    priority = Database::squaredDistance(next.points().back(), target);
                } else if (next.junctionB() == at) {
                    priority = Database::squaredDistance(next.points().front(), target);
                } else {
                    continue;
                }
                nodes[n] = {priority, s, atStart};
                open.push_back(n);
            }
        }
    }
    if (nodes[roadA].parent < 0) {
        return false;
    }
    // A: from edge a towards the junction it was reached through.
    {
        const auto parent = static_cast<std::uint16_t>(nodes[roadA].parent);
        const Database::RoadSegment& p = *roads.segment(parent);
        // The junction by which roadA was reached is the one the path leaves it by.
        const std::uint16_t via = nodes[roadA].atStart != 0 ? p.junctionA() : p.junctionB();
        const auto last = static_cast<std::ptrdiff_t>(pointsA.size()) - 1;
        if (roads.segment(roadA)->junctionA() == via) {
            // With 5 points and edge 2, leaving by the start adds 2, 1, 0 and leaving by the end
            // adds 3, 4. An edge beyond the list is brought back to the last point.
            const auto from = static_cast<std::ptrdiff_t>(std::min<std::size_t>(edgeA + 1u, pointsA.size())) - 1;
            appendRange(points, pointsA, from, 0);
        } else if (edgeA + 1 <= last) {
            appendRange(points, pointsA, edgeA + 1, last);
        }
    }
    std::uint16_t previous = roadA;
    std::uint16_t s = static_cast<std::uint16_t>(nodes[roadA].parent);
    while (s != roadB) {
        const auto& p = roads.segment(s)->points();
        const auto last = static_cast<std::ptrdiff_t>(p.size()) - 1;
        // atStart of the road just left tells at which end this road is entered. Entered at its
        // end it is listed downwards, otherwise upwards, and in both cases without the entry
        // point, which the road before has already given.
        if (nodes[previous].atStart == 0) {
            if (last >= 1) {
                appendRange(points, p, last - 1, 0);
            }
        } else if (last >= 1) {
            appendRange(points, p, 1, last);
        }
        previous = s;
        s = static_cast<std::uint16_t>(nodes[s].parent);
    }
    const auto& pointsB = roads.segment(roadB)->points();
    const auto countB = static_cast<std::ptrdiff_t>(pointsB.size());
    std::ptrdiff_t b = edgeB;
    // roadB is entered at its end, so its points run down to the near end of the edge: with 6
    // points and edge 2 these are 4 and 3. The tests keep appendRange from turning an empty range
    // round.
    if (nodes[previous].atStart == 0) {
        if (countB > 2 && countB - 2 >= b + 1) {
            appendRange(points, pointsB, countB - 2, b + 1);
        }
        return true;
    }
    if (b + 1 >= countB) {
        if (countB < 3) {
            return true;
        }
        b = countB - 2;
    }
    if (b > 1) {
        appendRange(points, pointsB, 1, b - 1);
    }
    return true;
}

// The path runs from front middle to front middle, so it has at least two points when found.
// Buildings without a town or in different towns give false and an empty list.
bool pathBetweenBuildings(std::vector<Vector2>& points, const Database::Building& from, const Database::Building& to,
                          const RoadTypeSet& types)
{
    points.clear();
    if (!from.town || from.town != to.town) {
        return false;
    }
    points.push_back(frontMidpoint(from));
    if (!findPath(points, from.town->map.roads(), static_cast<std::uint16_t>(from.road),
                  static_cast<std::uint16_t>(from.sect), static_cast<std::uint16_t>(to.road),
                  static_cast<std::uint16_t>(to.sect), types)) {
        points.clear();
        return false;
    }
    points.push_back(frontMidpoint(to));
    return true;
}

// n % 3 picks the ring. Values 0 to 2 lead from the building out to it, and from 3 on the way
// leads from the ring to the building. The list is empty whenever the answer is false.
bool pathToOuterRing(std::vector<Vector2>& points, const Database::Building& building, std::uint8_t n)
{
    points.clear();
    if (!building.town) {
        return false;
    }
    const Database::TownMap& roads = building.town->map.roads();
    const Vector2 m = frontMidpoint(building);
    bool joint = false;
    // Looks from the front straight out for a road. f is used only if the callback ran, as joint
    // records; otherwise the path goes from the front directly to the first road point.
    const Vector2 f = forEachCrossing(roads, m, m + kFrontReach * normal(building.plot, 0), ProbeStep::NextEdge,
                                      [&joint](std::uint16_t, std::uint16_t, Vector2) {
                                          joint = true;
                                          return true;
                                      });
    const std::uint16_t ring = roads.getGateSlot(OuterRing0 + n % 3);
    const Database::RoadSegment* segment = roads.presentSegment(ring);
    if (segment == nullptr || segment->points().empty()) {
        return false;
    }
    const auto last = static_cast<std::uint16_t>(segment->points().size() - 1);
    const auto road = static_cast<std::uint16_t>(building.road);
    const auto edge = static_cast<std::uint16_t>(building.sect);
    // The two directions are searched separately and not reversed, so the order of the closing
    // points is swapped as well: front, joint, roads on the way out, and roads, joint, front on
    // the way in.
    if (n < 3) {
        points.push_back(m);
        if (joint) {
            points.push_back(f);
        }
        if (!findPath(points, roads, road, edge, ring, last, kOuterSet)) {
            // The front points were added before the search, so a failure has to remove them.
            points.clear();
            return false;
        }
        return true;
    }
    if (!findPath(points, roads, ring, last, road, edge, kOuterSet)) {
        points.clear();
        return false;
    }
    if (joint) {
        points.push_back(f);
    }
    points.push_back(m);
    return true;
}

// Joins the way from a building to a main ring with the polyline of that ring, outwards for n up
// to 2 and inwards above. On failure it returns before it touches points, so a caller has to clear
// the list first to tell failure from success.
void cartPathToMainRing(const Database::Building& building, std::uint8_t n, std::vector<Vector2>& points, float along)
{
    const Database::RoadSegment* own = roadOf(building);
    if (!building.town || own == nullptr) {
        return;
    }
    const Database::Town& town = *building.town;
    const Database::TownMap& roads = town.map.roads();
    const std::uint16_t ring = roads.getGateSlot(MainRing0 + n % 3);
    const auto road = static_cast<std::uint16_t>(building.road);
    const auto edge = static_cast<std::uint16_t>(building.sect);
    std::vector<Vector2> part;
    // findPath demands a start road of a type in the set, so this first try serves a building on
    // the market ring, or one that stands on the target ring itself. The others get the wider set.
    if (!findPath(part, roads, road, edge, ring, 0, kMarketSet)) {
        part.clear();
        if (!findPath(part, roads, road, edge, ring, 0, kInnerSet)) {
            return;
        }
    }
    std::vector<Vector2> round;
    ringPolylineOfLevel(n, town, round);
    Vector2 p;
    // along sets the place on the front between corner 0 and corner 1, where other paths take the
    // middle.
    Shared::interpolatePoint(corner(building.plot, 0), corner(building.plot, 1), p, along);
    Vector2 f = p + kFrontReach * normal(building.plot, 0);
    const bool joint = clipToRoad(p, f, *own);
    points.clear();
    points.reserve(part.size() + round.size() + kCartRoom);
    // The point where part and round meet is listed once: outwards the first of round is dropped,
    // inwards the last of part. With 4 and 5 points and a joint both ways come to 10 points.
    if (n <= 2) {
        points.push_back(p);
        if (joint) {
            points.push_back(f);
        }
        points.insert(points.end(), part.begin(), part.end());
        if (round.size() > 1) {
            points.insert(points.end(), round.begin() + 1, round.end());
        }
        return;
    }
    points.insert(points.end(), round.rbegin(), round.rend());
    if (part.size() > 1) {
        points.insert(points.end(), part.rbegin() + 1, part.rend());
    }
    if (joint) {
        points.push_back(f);
    }
    points.push_back(p);
}

// Lists the way from the market ring to the building, with the front middle last; pathToMarket
// turns it round. The search goes breadth first from the building's road, so it takes the fewest
// road pieces and not the shortest length. Nothing is added before a ring is found, so the list is
// empty on failure.
bool pathToMarketRing(std::vector<Vector2>& points, const Database::Building& building)
{
    points.clear();
    const Database::RoadSegment* own = roadOf(building);
    if (!building.town || own == nullptr) {
        return false;
    }
    const Database::TownMap& roads = building.town->map.roads();
    const Vector2 m = frontMidpoint(building);
    const auto start = static_cast<std::uint16_t>(building.road);
    const auto edge = static_cast<std::size_t>(static_cast<std::uint16_t>(building.sect));
    // The building stands on the ring itself, so the point of its edge and its front are the whole
    // path.
    if (own->type() == MarketRing) {
        if (edge < own->points().size()) {
            points.push_back(own->points()[edge]);
        }
        points.push_back(m);
        return true;
    }
    const std::size_t count = roads.segmentCount();
    std::vector<SearchNode> nodes(count);
    for (std::size_t id = 0; id < count; ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !usableType(kInnerSet, segment->type())) {
            nodes[id].parent = kNotUsable;
        }
    }
    // Marks the start as done, so no junction puts it in the queue again. Its own type is not
    // tested, so a building on a plot road can start from there.
    nodes[start].parent = kNotUsable;
    std::deque<std::uint16_t> queue{start};
    while (!queue.empty()) {
        const std::uint16_t s = queue.front();
        queue.pop_front();
        const Database::RoadSegment& segment = *roads.segment(s);
        if (s != start && segment.type() == MarketRing) {
            std::uint16_t child = s;
            auto t = static_cast<std::uint16_t>(nodes[s].parent);
            while (t != start) {
                const auto& p = roads.segment(t)->points();
                const auto last = static_cast<std::ptrdiff_t>(p.size()) - 1;
                // The walk goes from the ring back to the start, and atStart tells at which end it
                // comes into road t. The point at the far end is left to the next road: 4 points
                // give 0, 1, 2 or 3, 2, 1.
                if (nodes[child].atStart != 0) {
                    if (last >= 1) {
                        appendRange(points, p, 0, last - 1);
                    }
                } else if (last >= 1) {
                    appendRange(points, p, last, 1);
                }
                child = t;
                t = static_cast<std::uint16_t>(nodes[t].parent);
            }
            const auto& p = own->points();
            const auto last = static_cast<std::ptrdiff_t>(p.size()) - 1;
            // The building's own road is followed just to its edge: with 6 points and edge 2 that
            // is 0, 1, 2 from the start or 5, 4, 3 from the end.
            if (nodes[child].atStart != 0) {
                appendRange(points, p, 0, std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(edge), last));
            } else if (last >= static_cast<std::ptrdiff_t>(edge) + 1) {
                appendRange(points, p, last, static_cast<std::ptrdiff_t>(edge) + 1);
            }
            points.push_back(m);
            return true;
        }
        for (const std::uint16_t at : {segment.junctionA(), segment.junctionB()}) {
            const Database::RoadJunction* junction = roads.junction(at);
            if (junction == nullptr) {
                continue;
            }
            for (const std::uint16_t n : junction->segments()) {
                // Marking a road when it is queued, not when it is taken out, keeps it from being
                // queued twice.
                if (n < count && nodes[n].parent == kUnvisited) {
                    nodes[n].parent = s;
                    nodes[n].atStart = at == segment.junctionA() ? 1 : 0;
                    queue.push_back(n);
                }
            }
        }
    }
    return false;
}

// Appends the way along a ring from point i of roadA to point j of roadB. Both must be rings of
// one group. On failure the list keeps its earlier length.
bool ringPath(std::vector<Vector2>& points, const Database::TownMap& roads, std::uint16_t roadA, std::uint16_t i,
              std::uint16_t roadB, std::uint16_t j)
{
    const Database::RoadSegment* a = roads.presentSegment(roadA);
    const Database::RoadSegment* b = roads.presentSegment(roadB);
    if (a == nullptr || b == nullptr || ringGroup(a->type()) == 0 || ringGroup(a->type()) != ringGroup(b->type())) {
        return false;
    }
    points.reserve(std::max(points.capacity(), kRingRoom));
    if (roadA == roadB) {
        if (a->points().empty()) {
            return false;
        }
        const auto last = static_cast<std::ptrdiff_t>(a->points().size()) - 1;
        const std::ptrdiff_t from = std::min<std::ptrdiff_t>(i, last);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(j, last);
        // The start point is added in every case, and indices beyond the road are brought back to
        // its last point. From 5 to 2 this gives 5, 4, 3, and from 3 to 2 just 3.
        points.push_back(a->points()[static_cast<std::size_t>(from)]);
        if (from < to) {
            appendRange(points, a->points(), from + 1, to);
        } else if (from > to + 1) {
            appendRange(points, a->points(), from - 1, to + 1);
        }
        return true;
    }
    // The forward direction is tried first and taken if it arrives, even when the other way round
    // would be shorter. The points of a failed walk are cut off before the next try.
    const std::size_t kept = points.size();
    if (walkRing(points, roads, roadA, i, roadB, j, true)) {
        return true;
    }
    points.resize(kept);
    if (walkRing(points, roads, roadA, i, roadB, j, false)) {
        return true;
    }
    points.resize(kept);
    return false;
}

// Finds a road close to the point by an upright probe and, if that meets none, a level one. road
// and edge are written only when the answer is true.
bool nearestRoadPosition(std::uint16_t& road, std::uint16_t& edge, const Database::TownMap& roads, Vector2 point)
{
    std::uint16_t found = kNone;
    const auto take = [&found](std::uint16_t r, std::uint16_t, Vector2) {
        found = r;
        return true;
    };
    forEachCrossing(roads, point + Vector2{0, kProbeReach}, point - Vector2{0, kProbeReach}, ProbeStep::NextEdge,
                    take);
    if (found == kNone) {
        forEachCrossing(roads, point + Vector2{kProbeReach, 0}, point - Vector2{kProbeReach, 0},
                        ProbeStep::NextEdge, take);
    }
    const Database::RoadSegment* segment = roads.presentSegment(found);
    const auto closest = segment == nullptr ? std::nullopt : segment->closestPoint(point);
    if (!closest) {
        return false;
    }
    road = found;
    // The closest point may lie at the road's end, but an edge needs a point after it: 5 points
    // have edges 0 to 3.
    edge = static_cast<std::uint16_t>(std::min<std::size_t>(closest->index, segment->points().size() - 2));
    return true;
}

// The zone is the plot itself plus a strip of kFrontReach before its front, the same reach at
// which paths look for the road.
bool frontZoneContains(const Database::Building& building, Vector2 point)
{
    Database::CollisionBox zone = building.plot;
    zone.pushEdge(0, kFrontReach);
    return zone.containsPoint(point);
}

// Shortens the path from its front. With (0,0), (10,0), (10,10) and a distance of 13 the first
// point goes, 3 remain, and the path becomes (10,3), (10,10). A distance beyond the whole length
// leaves the last point.
void advanceAlongPath(float distance, std::vector<Vector2>& path)
{
    while (distance > 0.0f && path.size() >= 2) {
        const Vector2 d = path[1] - path[0];
        const float length = std::sqrt(squaredLength(d));
        if (distance >= length) {
            path.erase(path.begin());
            distance -= length;
            continue;
        }
        // Here 0 < distance < length holds, so the division cannot meet a length of zero.
        path[0] = path[0] + d * (distance / length);
        return;
    }
}

namespace {

// The road of the set nearest to the point and the edge of its nearest point.
bool nearestRoadOfSet(std::uint16_t& road, std::uint16_t& edge, const Database::TownMap& roads, Vector2 point,
                      const RoadTypeSet& types)
{
    bool found = false;
    float best = 0.0f;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !usableType(types, segment->type())) {
            continue;
        }
        const auto closest = segment->closestPoint(point);
        if (!closest) {
            continue;
        }
        const float distance = Database::squaredDistance(closest->point, point);
        // Squared distances are enough to compare, and of two equal roads the one with the lower
        // id stays.
        if (!found || distance < best) {
            found = true;
            best = distance;
            road = static_cast<std::uint16_t>(id);
            edge = static_cast<std::uint16_t>(std::min<std::size_t>(closest->index, segment->points().size() - 2));
        }
    }
    return found;
}

} // namespace

bool pathToMarket(std::vector<Vector2>& points, const Database::Building& house)
{
    if (!pathToMarketRing(points, house)) {
        return false;
    }
    std::reverse(points.begin(), points.end());
    return true;
}

bool pathHouseGate(std::vector<Vector2>& points, const Database::Building& house, std::uint8_t gate)
{
    // Larger numbers have to be refused here, as pathToOuterRing would fold them onto a ring with
    // n % 3.
    if (gate >= 2 * kTownExits) {
        points.clear();
        return false;
    }
    return pathToOuterRing(points, house, gate);
}

// Goes straight from a to the nearest usable road, along roads, and straight to b. Plot roads are
// not in the set. Two points nearest to the same edge give just a and b.
bool pathBetweenPoints(std::vector<Vector2>& points, const Database::TownMap& roads, Vector2 a, Vector2 b)
{
    points.clear();
    std::uint16_t roadA = kNone;
    std::uint16_t edgeA = 0;
    std::uint16_t roadB = kNone;
    std::uint16_t edgeB = 0;
    if (!nearestRoadOfSet(roadA, edgeA, roads, a, kBattleSet) ||
        !nearestRoadOfSet(roadB, edgeB, roads, b, kBattleSet)) {
        return false;
    }
    points.push_back(a);
    if (!findPath(points, roads, roadA, edgeA, roadB, edgeB, kBattleSet)) {
        points.clear();
        return false;
    }
    points.push_back(b);
    return true;
}

bool pathBuildingExit(const Database::Building& building, std::uint8_t node, std::vector<Vector2>& points,
                      float offset)
{
    // cartPathToMainRing leaves the list alone when it fails, so clearing it here is what makes
    // the test for empty below work.
    points.clear();
    if (node >= 2 * kTownExits) {
        return false;
    }
    cartPathToMainRing(building, node, points, offset);
    return !points.empty();
}

Database::Building* randomBuildingOfType(const Database::Town& town, std::uint8_t type, std::uint32_t random)
{
    return DbAccess::pickBuildingOfType(town.map, type, random);
}

Database::Building* randomPoorHouse(const Database::Town& town, std::uint32_t random)
{
    return DbAccess::pickTraderHousing(town.map, random);
}

// Gives the two points themselves when the line is clear. Otherwise the list holds s, the corners
// to pass and e, or nothing when no way round was found.
bool findObstacleRoute(const Database::TownMapContents& map, Vector2 s, Vector2 e, std::vector<Vector2>& points)
{
    points.clear();
    const Database::Building* blocker = sightBlocker(map, nullptr, s, e);
    if (blocker == nullptr) {
        points = {s, e};
        return true;
    }
    // The search is given s as its goal and starts at e, because route lists the points from the
    // goal back to the root.
    RouteSearch search(map, s);
    search.add({blocker, {e}, 1, -1});
    if (!search.run()) {
        return false;
    }
    search.route(points);
    return true;
}

bool findAreaRoute(const Database::TownMapContents& map, Vector2 s, Vector2 e, std::vector<Vector2>& points)
{
    const auto& sea = map.pieceListD();
    for (auto area = sea.rbegin(); area != sea.rend(); ++area) {
        // The straight line from s to e must not cross an area of this list; that is settled
        // before a way round buildings is sought.
        if (*area && (*area)->intersectsSegment(s, e - s)) {
            points.clear();
            return false;
        }
    }
    return findObstacleRoute(map, s, e, points);
}

// Lowers the free room between start and end. A breakpoint's room holds from its position up to
// the next one, and before the first the full width holds. With width 10 and an empty side, room 4
// from 5 to 9 gives (4 at 5), (10 at 9). Room 6 from 7 to 12 then gives (4 at 5), (6 at 9), (10 at
// 12). The side must be sorted by position and stays so.
void addCorridorInterval(CorridorSide& side, float width, float start, float end, float room)
{
    CorridorSide out;
    out.reserve(side.size() + 2);
    float old = width;      // the room before the breakpoint reached
    float current = width;  // the room of the list being built
    // Skips a breakpoint that would not change the room, so overlapping buildings do not fill the
    // list with repeats.
    const auto put = [&out, &current](float r, float position) {
        if (r != current) {
            out.push_back({r, position});
            current = r;
        }
    };
    std::size_t i = 0;
    for (; i < side.size() && side[i].position < start; ++i) {
        out.push_back(side[i]);
        old = current = side[i].room;
    }
    // The smaller room wins, so a building never widens what another one has already narrowed.
    put(std::min(old, room), start);
    for (; i < side.size() && side[i].position < end; ++i) {
        old = side[i].room;
        put(std::min(old, room), side[i].position);
    }
    // After the interval the room is again what the old list had there. A breakpoint exactly at
    // end already says so and is copied with the rest.
    if (i == side.size() || side[i].position > end) {
        put(old, end);
    }
    out.insert(out.end(), side.begin() + static_cast<std::ptrdiff_t>(i), side.end());
    side = std::move(out);
}

// Makes one entry for each edge of the path, with the free room to its left and right.
// corridor.width must be set before the call; the entries are replaced.
void buildCorridor(const Database::TownMapContents& map, const std::vector<Vector2>& path, Corridor& corridor)
{
    corridor.entries.clear();
    const float w = corridor.width;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        CorridorEntry entry;
        entry.start = path[k];
        Vector2 u = path[k + 1] - path[k];
        entry.length = std::sqrt(squaredLength(u));
        // A repeated point makes an edge without direction and without room to test.
        if (entry.length > 0.0f) {
            u = u * (1.0f / entry.length);
            entry.direction = u;
            for (const bool right : {false, true}) {
                const Vector2 n = right ? Vector2{u.y, -u.x} : Vector2{-u.y, u.x};
                Database::CollisionBox lane;
                // The lane is as long as the edge and as wide as the corridor, shifted by half the
                // width so that it lies to one side of the path.
                lane.setFromRay(u, path[k] + (w * 0.5f) * n, entry.length, w);
                CorridorSide& side = right ? entry.right : entry.left;
                for (const Database::Building* b = map.specialBuilding(); b != nullptr; b = b->chainNext.get()) {
                    if (!b->plot.intersects(lane)) {
                        continue;
                    }
                    float lo = 0.0f;
                    float hi = 0.0f;
                    float across = w;
                    // Measures the building in the edge's own directions: lo to hi along it, and
                    // across as the distance of the nearest corner, at most w.
                    for (std::size_t c = 0; c < 4; ++c) {
                        const Vector2 v = corner(b->plot, c) - path[k];
                        const float along = Database::dot(v, u);
                        lo = c == 0 ? along : std::min(lo, along);
                        hi = c == 0 ? along : std::max(hi, along);
                        across = std::min(across, Database::dot(v, n));
                    }
                    constexpr float kMargin = 1.0f;
                    constexpr float kMinimumRoom = 4.0f;
                    // The narrowed stretch is 1 longer at both ends and the room 0.5 smaller than
                    // measured. A building from 20 to 32 at a distance of 7 gives room 6.5 from 19
                    // to 33. One at a distance of 2, or across the path itself, gives 4.
                    addCorridorInterval(side, w, lo - kMargin, hi + kMargin, std::max(across - 0.5f, kMinimumRoom));
                }
            }
        }
        corridor.entries.push_back(std::move(entry));
    }
}

// Draws the line of someone who keeps offset beside the path, to the right when positive and to
// the left when negative. Where the corridor is narrower the offset shrinks in proportion, so
// those abreast keep their order. It needs a corridor filled by buildCorridor with a width above
// zero.
void corridorPath(std::vector<Vector2>& points, float offset, const Corridor& corridor)
{
    points.clear();
    const float w = corridor.width;
    const float a = std::fabs(offset);
    for (const CorridorEntry& entry : corridor.entries) {
        const Vector2 u = entry.direction;
        const bool right = offset > 0.0f;
        const Vector2 n = right ? Vector2{u.y, -u.x} : Vector2{-u.y, u.x};
        const CorridorSide& side = right ? entry.right : entry.left;
        // With w = 20, an offset of 10 and a room of 8 the point lies 10 * 8 / 20 = 4 beside the
        // path.
        const auto at = [&](float d, float room) { return entry.start + d * u + (a * room / w) * n; };
        // A free side needs just the start of its edge, as the next entry goes on from there.
        if (side.empty()) {
            points.push_back(entry.start + a * n);
            continue;
        }
        float t = w;
        std::size_t i = 0;
        // buildCorridor starts a stretch 1 before the building, so the first breakpoint can lie at
        // or before 0. Its room then holds from the start of the edge.
        if (side[0].position > 0.0f) {
            points.push_back(at(0.0f, w));
        } else {
            t = side[0].room;
            points.push_back(at(0.0f, t));
            i = 1;
        }
        for (; i < side.size(); ++i) {
            const float r = side[i].room;
            const float p = side[i].position;
            if (p >= entry.length) {
                break;
            }
            // The way gets narrower, so the line has to be in at the new room by this position.
            if (r < t) {
                t = r;
                points.push_back(at(p, r));
                continue;
            }
            // The way gets wider, but the line stays in up to here, where the building's stretch
            // ends.
            points.push_back(at(p, t));
            if (i + 1 < side.size()) {
                const float r2 = side[i + 1].room;
                const float p2 = side[i + 1].position;
                // Swings out between two narrow places only if there is length enough to go out by
                // r - t and back in by r - r2. With t = 4, r = 10 at 10 and r2 = 2 at 30, 20 > 6 +
                // 8 holds, so points at 16 and 22 get the room of 10.
                if (r2 < t && p2 - p > (r - t) + (r - r2)) {
                    points.push_back(at(p + (r - t), r));
                    points.push_back(at(p2 - (r - r2), r));
                }
            }
            t = r;
        }
        // Closes the edge with the room that holds at its end; breakpoints at or beyond the end
        // were left out.
        points.push_back(at(entry.length, t));
    }
}

} // namespace Shared::DbAccessRoads
