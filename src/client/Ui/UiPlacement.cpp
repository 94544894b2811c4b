/*
 * Works out where a building under the cursor would stand, which box it takes and whether it may
 * be built there. updatePlacement centres a footprint on the cursor, runs a pre-check, gathers the
 * nearby buildings and hands over to one strategy per kind of building. A strategy tries its snaps
 * in a fixed order and calls forgetAttempt between them, because the attempts share m_result,
 * m_slots and the planned road. The held target, the slide and the last good box outlive an
 * update, so a snap stays steady while the cursor moves and rotate can adjust it.
 */
#include "client/Ui/UiPlacement.h"

#include "client/ClientData.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DirectionAngle.h"
#include "shared/Roads/AccessPaths.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/PlotPlanning.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using Database::Building;
using Database::CollisionBox;
using Database::Vector2;
namespace BuildingType = Database::BuildingType;
namespace Roads = Shared::DbAccessRoads;

constexpr float kPi = 3.1415927f;
// Wider than the other neighbour reaches used here, so a box that snaps a short way from the
// cursor can still be tested against the buildings already gathered.
constexpr float kNearbyMargin = 1.5f * CollisionBox::kDefaultSize; // 18
constexpr float kStreetReach = 196.0f;                             // squared: 14 units
constexpr float kStreetGap = 4.025f;                               // the front's distance from the street
constexpr float kStreetStep = 0.6f;
// Round 0 is the unmoved box, so the rounds that move it are 1 to 9 and reach at most 9 * 0.6 =
// 5.4 units either way along the street.
constexpr int kStreetRounds = 10;
constexpr float kShortSegment = 1.1920929e-7f;
// In radians, compared with the difference of two headings.
constexpr float kSameHeading = 0.001f;
constexpr float kSameCorner = 0.5f;       // squared
constexpr float kNeighbourReach = 8.0f;   // how far the sides look for neighbours
constexpr float kCornerReach = 36.0f;     // squared: 6 units between corners
// Leaves a sliver between attached plots, so that two boxes side by side do not count as
// intersecting.
constexpr float kAttachGap = 0.025f;
constexpr float kAttachFar = CollisionBox::kDefaultSize + kAttachGap; // 12.025
constexpr float kRowRay = CollisionBox::kDefaultSize + 8.0f;          // 20
// Below this sine, about 6 degrees, a street runs nearly along the ray, and dividing the gap by
// the sine would give a huge distance.
constexpr float kRowMinSine = 0.1f;
constexpr float kRowPushGap = 4.0f;
constexpr float kRowMaxPush = UiPlacement::kRowSlideLimit * CollisionBox::kDefaultSize; // 8.4
constexpr float kWallReach = 100.0f;      // squared: 10 units
constexpr std::uint32_t kRowMaxLinks = 3;
constexpr std::uint8_t kLongRow = 4;

bool isTowerType(std::uint32_t type)
{
    // A range test: it holds only while the free towers and their wall versions have consecutive
    // values. placeTower depends on the same order when it adds 1 to get the wall version.
    return type >= BuildingType::kDefenseSentryTower && type <= BuildingType::kDefenseFortifiedTowerWall;
}

// Gates, towers and walls take no attached buildings.
bool isDefence(std::uint32_t type)
{
    return type >= BuildingType::kDefenseGate && type <= BuildingType::kDefenseWall;
}

// The road types that carry buildings along them.
bool carriesBuildings(std::uint32_t type, bool row)
{
    // Rows exclude a few types while other buildings need a listed one, so the two answers differ
    // for some streets: type 9 takes a row but not a single building.
    if (row) {
        return type != 7 && type != 8 && type != 13 && type != 14;
    }
    switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 15: case 16: case 17:
        return true;
    default:
        return false;
    }
}

Vector2 point(const CollisionBox& box, std::size_t i) { return box.corner(i).point; }
Vector2 normal(const CollisionBox& box, std::size_t i) { return box.corner(i).normal; }

// The midpoints of the sides 0 (c1 to c2), 1 (c3 to c0) and 2 (c2 to c3).
std::array<Vector2, 3> sideMidpoints(const CollisionBox& box)
{
    // The side from c0 to c1 is left out because it is the front, which faces the street and takes
    // no neighbour. Side numbers here are also the indices of Building::links and m_slots.
    return {Roads::midpoint(point(box, 1), point(box, 2)), Roads::midpoint(point(box, 3), point(box, 0)),
            Roads::midpoint(point(box, 2), point(box, 3))};
}

// The outward normal of a side: N1, N3 and N2.
Vector2 sideNormal(const CollisionBox& box, std::uint8_t side)
{
    // A corner's normal belongs to the edge that starts at that corner, so side 0 (c1 to c2) uses
    // normal 1.
    static constexpr std::size_t kCornerOfSide[3] = {1, 3, 2};
    return normal(box, kCornerOfSide[side]);
}

// The box with its sides 0, 1 and 2 pushed outward.
CollisionBox pushedSides(const CollisionBox& box, float distance)
{
    CollisionBox pushed = box;
    pushed.pushEdge(1, distance);
    pushed.pushEdge(3, distance);
    pushed.pushEdge(2, distance);
    return pushed;
}

// The building's side whose midpoint lies nearest to the point (the first of equals).
std::uint8_t nearestSide(const CollisionBox& box, Vector2 to, float& distance)
{
    const std::array<Vector2, 3> middles = sideMidpoints(box);
    std::uint8_t side = 0;
    // Distances are squared here, so callers may compare them with each other but not with plain
    // lengths.
    distance = Database::squaredDistance(middles[0], to);
    for (std::uint8_t j = 1; j < 3; ++j) {
        const float d = Database::squaredDistance(middles[j], to);
        if (d < distance) {
            distance = d;
            side = j;
        }
    }
    return side;
}

bool occupied(const Building& building, std::uint8_t side) { return building.links[side] != nullptr; }

void translate(CollisionBox& box, Vector2 by) { box.translate(by.x, by.y); }

// Rebuilds the box so that its centre lies where it was shifted to: the pose moved by the gap.
void centreOn(CollisionBox& box, Vector2 target) { translate(box, target - box.getCentre()); }

} // namespace

// Holds references into the input, so it must not outlive the updatePlacement call that builds it.
struct UiPlacement::Context {
    const Database::Town& town;
    const Shared::DataMgr& rules;
    Roads::PlacementRules placement;
};

UiPlacement::UiPlacement() = default;
UiPlacement::~UiPlacement() = default;

// Goes from screen to ground to map and keeps the map's x and z as the 2D point. On false the
// point is left as it was.
bool UiPlacement::cursorOnMap(ClientData& client, Database::Vector2& point)
{
    UiProxySet* proxies = client.getUiProxies();
    ViewMgr* views = client.getViewMgr();
    View* view = views != nullptr ? views->currentView() : nullptr;
    if (proxies == nullptr || view == nullptr) {
        return false;
    }
    const UiProxyTownInfo::CursorInfo& cursor = proxies->townInfo().cursorInfo();
    Render::Vector4 ground;
    if (!view->screenToGround(cursor.x, cursor.y, ground)) {
        return false;
    }
    Render::Vector4 map;
    if (!view->worldToMap(ground, map)) {
        return false;
    }
    point = {map.x, map.z};
    return true;
}

// ---- The update ----

void UiPlacement::updatePlacement()
{
    // Without a town or rules the previous footprint and result stay in place.
    if (m_input.town == nullptr || m_input.rules == nullptr) {
        return;
    }
    const Context context{*m_input.town, *m_input.rules, {m_input.rules->townMaps, m_input.rules->tradeSystem}};
    // Only the results of one update are cleared. The snap target, slide and last good box must
    // survive, or turning a snapped building would start again at each update.
    m_roadLink.reset();
    m_roadNeeded = 0;
    m_slots = {};
    m_onLot = 0;

    // The footprint centred on the cursor.
    const Vector2 p = m_input.cursor;
    // The pose point is not the box's centre, so the box is built twice. If the cursor is at (50,
    // 50) and the first centre comes out at (50, 44), the offset is (0, 6), and the second pose at
    // (50, 56) brings the centre to (50, 50).
    m_footprint.setFromPose({p.x, p.y, m_input.rotation}, m_input.type);
    const Vector2 offset = p - m_footprint.getCentre();
    m_footprint.setFromPose({p.x + offset.x, p.y + offset.y, m_input.rotation}, m_input.type);

    // A failure here ends the update with the footprint at the cursor and the reason in m_result.
    // The strategies can therefore assume a start from kValid.
    m_result = Roads::townMapBounds(m_footprint);
    if (m_result == kValid) {
        m_result = Roads::checkStreetAccess(m_input.type, m_footprint, context.town, context.placement);
    }
    if (m_result != kValid) {
        return;
    }
    // Must run before the strategies, since their clearance and neighbour tests read m_nearby and
    // m_gathered. It is centred on the unsnapped footprint.
    gatherNearby(context, kNearbyMargin);

    // Rows are asked for first, so the type tests below see only single buildings.
    if (isRow()) {
        placeOrdinary(context, true);
    } else if (isTowerType(m_input.type)) {
        placeTower(context);
    } else if (m_input.type == BuildingType::kTownFountainSmall) {
        // The small fountain does not snap: it stays at the cursor and just gets a result.
        m_result = Roads::checkSmallFountainPlacement(m_footprint, context.town);
    } else if (m_input.type == BuildingType::kTownFountainBig || m_input.type == BuildingType::kTownSquare) {
        placeSquare(context);
    } else {
        placeOrdinary(context, false);
    }
}

// Wipes what a failed attempt left in the shared fields. The snap target and the slide are not
// touched here; the snap methods manage those themselves.
void UiPlacement::forgetAttempt()
{
    m_roadLink.reset();
    m_roadNeeded = 0;
    m_slots = {};
    // Every attempt starts from the pre-check's answer, which let the update go on.
    m_result = kValid;
}

// Order of preference: a lot, a neighbour of the cursor's footprint, a street, then the free spot.
// A street box gets a second chance to join a neighbour before it is accepted. When everything
// fails, the footprint stays at the cursor and is marked impossible.
void UiPlacement::placeOrdinary(const Context& context, bool row)
{
    const auto toNeighbour = [&](const CollisionBox& from, CollisionBox& out) {
        return row ? snapToRowNeighbour(context, from, out) : snapToNeighbour(context, from, out);
    };
    CollisionBox found;
    bool placed = snapToLot(context, found);
    if (!placed) {
        forgetAttempt();
        placed = toNeighbour(m_footprint, found);
    }
    if (!placed) {
        forgetAttempt();
        CollisionBox street;
        if (snapToStreet(context, m_footprint, street, row)) {
            // The neighbour try below overwrites m_result and m_slots even when it fails, so the
            // street's answers are saved and put back if the street box is the one used.
            const std::int32_t streetResult = m_result;
            const std::array<NeighbourSlot, 3> streetSlots = m_slots;
            if (!toNeighbour(street, found)) {
                forgetAttempt();
                found = street;
                m_result = streetResult;
                m_slots = streetSlots;
            }
            placed = true;
        }
    }
    if (!placed) {
        forgetAttempt();
        // A building standing free must be able to get a road, hence the last argument.
        placed = validateFree(context, found, row, true);
    }
    if (placed) {
        m_footprint = found;
    } else {
        forgetAttempt();
        m_result = kImpossible;
    }
}

// Unlike ordinary buildings, a square tries the free spot before a neighbour, so it attaches to a
// building only where neither a lot, a street nor the spot under the cursor works.
void UiPlacement::placeSquare(const Context& context)
{
    CollisionBox found;
    bool placed = snapToLot(context, found);
    if (!placed) {
        forgetAttempt();
        placed = snapToStreet(context, m_footprint, found, false);
    }
    if (!placed) {
        forgetAttempt();
        // No road is asked for here: a square may stand free without a link.
        placed = validateFree(context, found, false, false);
    }
    if (!placed) {
        forgetAttempt();
        placed = attachSquare(context, m_footprint, found);
    }
    if (placed) {
        m_footprint = found;
    } else {
        forgetAttempt();
        m_result = kImpossible;
    }
}

void UiPlacement::placeTower(const Context& context)
{
    // A previous update may have turned m_input.type into the wall version, so the plain tower is
    // worked out again each time. If towerType names no plain tower, it follows from the type: a
    // sentry tower wall gives back the sentry tower.
    std::uint32_t tower = m_input.towerType;
    if (tower != BuildingType::kDefenseSentryTower && tower != BuildingType::kDefenseFortifiedTower) {
        tower = m_input.type <= BuildingType::kDefenseSentryTowerWall ? BuildingType::kDefenseSentryTower
                                                                      : BuildingType::kDefenseFortifiedTower;
    }
    m_input.type = tower;
    m_input.level = 0;
    CollisionBox found;
    // The wall version is the tower's value plus 1. The type changes only when the snap succeeds,
    // so moving away from the wall gives the plain tower again.
    if (snapTowerToWall(context, tower + 1, found)) {
        m_footprint = found;
        m_input.type = tower + 1;
        return;
    }
    forgetAttempt();
    bool placed = snapToStreet(context, m_footprint, found, false);
    if (!placed) {
        forgetAttempt();
        placed = validateTower(context, found);
    }
    if (!placed) {
        forgetAttempt();
        m_result = kImpossible;
        return;
    }
    m_footprint = found;
    // The street snap checks only clearance and neighbours, so the full building rules are applied
    // here to whichever box was chosen. Blocked plot sides give kOutside before those rules are
    // asked.
    if (m_result == kValid) {
        m_result = Roads::plotSidesFree(context.town, m_footprint)
                       ? Roads::checkBuildingPlacement(tower, context.town, m_footprint, context.placement)
                       : kOutside;
    }
}

// ---- Checks ----

void UiPlacement::gatherNearby(const Context& context, float margin)
{
    m_nearby.clear();
    // A reference to the member on purpose: isPlotClear later needs the area that m_nearby was
    // gathered from.
    CollisionBox& wide = m_gathered;
    wide = m_footprint;
    wide.inflate(margin);
    const float left = wide.minX();
    const float right = wide.maxX();
    for (Building* b = context.town.map.specialBuilding(); b != nullptr; b = b->chainNext.get()) {
        // A plot ending left of the area is skipped, not a reason to stop, since a later one may
        // reach further right.
        if (b->plot.maxX() < left) {
            continue;
        }
        // Stopping here relies on the chain being ordered by minX: if the area ends at 160 and a
        // plot starts at 161, those after it start no earlier.
        if (b->plot.minX() > right) {
            break;
        }
        // The x range is only a quick filter; this tests the boxes themselves.
        if (b->plot.intersects(wide)) {
            m_nearby.emplace_back(b);
        }
    }
}

// A plot is clear when it lies in bounds and meets no building, blocked area or road. Failure
// writes kImpossible into m_result, but success leaves m_result alone, so a caller that tries
// several boxes must set kValid itself once one fits.
bool UiPlacement::isPlotClear(const Context& context, const CollisionBox& box)
{
    bool clear = Roads::townMapBounds(box) == Roads::PlacementFree;
    // The nearby buildings are all that can meet a box inside the area they were gathered from;
    // a box that was moved beyond it is tested against the town's whole chain.
    const std::array<Vector2, 4> corners = box.cornerPoints();
    // The gathered area is convex, so four corners inside mean the whole box is inside.
    const bool inside = std::all_of(corners.begin(), corners.end(),
                                    [this](Vector2 corner) { return m_gathered.containsPoint(corner); });
    if (!inside) {
        clear = clear && !context.town.map.hitsNodes(box);
    }
    for (std::size_t i = 0; clear && inside && i < m_nearby.size(); ++i) {
        clear = !m_nearby[i]->plot.intersects(box);
    }
    // Reached only while the box is still clear, which spares the road and area tests for boxes
    // already refused.
    clear = clear && !context.town.map.isAreaBlocked(box) && !Roads::roadsHitBox(context.town.map, box);
    if (!clear) {
        m_result = kImpossible;
    }
    return clear;
}

// Fills m_slots for a box, with at most one building per side, the nearest. A building is matched
// to the side where its midpoint and one of the box's midpoints lie closest together.
void UiPlacement::findNeighbours(const CollisionBox& box, bool row)
{
    m_slots = {};
    const CollisionBox pushed = pushedSides(box, kNeighbourReach);
    const std::array<Vector2, 3> own = sideMidpoints(box);
    for (const Core::RefPtr<Building>& b : m_nearby) {
        if (!b->plot.intersects(pushed)) {
            continue;
        }
        const std::array<Vector2, 3> theirs = sideMidpoints(b->plot);
        std::uint8_t bestOwn = 0;
        std::uint8_t bestTheirs = 0;
        float best = kNoDistance;
        for (std::uint8_t i = 0; i < 3; ++i) {
            for (std::uint8_t j = 0; j < 3; ++j) {
                // Nine pairs of midpoints are compared; on a tie the earlier pair stays.
                const float d = std::sqrt(Database::squaredDistance(own[i], theirs[j]));
                if (d < best) {
                    best = d;
                    bestOwn = i;
                    bestTheirs = j;
                }
            }
        }
        NeighbourSlot& slot = m_slots[bestOwn];
        // If the building's closest side is already linked, the building is dropped and its other
        // sides are not considered.
        if (best < slot.distance && !occupied(*b, bestTheirs)) {
            std::uint32_t length = 1;
            // Rows grow through sides 0 and 1, so a contact at the back of either building counts
            // as a length of 1.
            if (bestOwn != 2 && bestTheirs != 2) {
                length = row ? Shared::DbAccess::countDistinctLinks(*b) : Shared::DbAccess::buildingRowLength(*b);
            }
            // The length is held in a byte; without the cap a value of 256 would wrap to 0 and
            // pass the row limits.
            slot = {b.get(), bestTheirs, static_cast<std::uint8_t>(std::min<std::uint32_t>(length, 255)), best};
        }
    }
}

// Reads the slots left by the last findNeighbours call, so that call must come first and with the
// same box. Empty slots are accepted.
bool UiPlacement::neighboursOk(const Context& context, bool row) const
{
    for (const NeighbourSlot& slot : m_slots) {
        // A row that already has four members takes no more.
        if (slot.building != nullptr && (slot.rowLength >= kLongRow || !isSameKind(context, *slot.building))) {
            return false;
        }
    }
    // The new building would join the rows on both sides into one. For single buildings lengths 1
    // and 2 give 3, which is below 4 and allowed, while 2 and 2 are refused. For rows 1 and 1
    // pass, but 1 and 2 do not.
    if (m_slots[0].building != nullptr && m_slots[1].building != nullptr) {
        const std::uint32_t bound = row ? 3 : 4;
        if (std::uint32_t{m_slots[0].rowLength} + m_slots[1].rowLength >= bound) {
            return false;
        }
    }
    return true;
}

bool UiPlacement::isSameKind(const Context& context, const Building& building) const
{
    // The range test must come first because the type is used as an index into goodsFlags. A farm
    // joins only a farm of the same good and the same player; beside other buildings the new one
    // must carry no good.
    if (building.type < BuildingType::kProductionCount &&
        (context.rules.tradeSystem.goodsFlags[building.type] & Shared::TradeSystemData::kGoodFarm) != 0) {
        return m_input.productionGood == building.type && m_input.player != nullptr &&
               Shared::DbAccess::buildingBelongsTo(building, *m_input.player);
    }
    return m_input.productionGood == UiPlacementInput::kNoGood;
}

// ---- Lots and streets ----

bool UiPlacement::snapToLot(const Context& context, CollisionBox& out)
{
    // The lots are copies held for this call, so the pointer to the nearest stays valid until it
    // is copied out. The lot's own box replaces the footprint, heading included.
    const std::vector<CollisionBox> lots = context.town.map.collectLotsHit(m_footprint);
    if (lots.empty()) {
        return false;
    }
    const Vector2 centre = m_footprint.getCentre();
    const CollisionBox* nearest = &lots.front();
    float best = Database::squaredDistance(nearest->getCentre(), centre);
    for (const CollisionBox& lot : lots) {
        const float d = Database::squaredDistance(lot.getCentre(), centre);
        if (d < best) {
            best = d;
            nearest = &lot;
        }
    }
    out = *nearest;
    // Must come before m_onLot is set, because resetSnap clears it.
    resetSnap();
    m_onLot = 1;
    m_result = kValid;
    return true;
}

// Leaves m_slots describing the box just tried. Since the search stops at the first box that fits,
// the slots then belong to the box that is taken.
bool UiPlacement::streetBoxFits(const Context& context, const CollisionBox& box, bool row)
{
    findNeighbours(box, row);
    return neighboursOk(context, row) && isPlotClear(context, box);
}

bool UiPlacement::snapToStreet(const Context& context, const CollisionBox& from, CollisionBox& out, bool row)
{
    const Database::TownMap& roads = context.town.map.roads();
    const Vector2 c = from.getCentre();
    // Starting at the limit instead of at infinity means a street 14 units away or more is not
    // chosen.
    float best = kStreetReach;
    const Database::RoadSegment* street = nullptr;
    Vector2 q;
    Vector2 n;
    std::uint16_t edge = 0;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !carriesBuildings(segment->type(), row)) {
            continue;
        }
        Vector2 nearest;
        Vector2 segmentNormal;
        std::uint16_t segmentEdge = 0;
        float t = 0.0f;
        if (!Roads::projectOnRoad(segmentNormal, *segment, c, nearest, segmentEdge, t, true)) {
            continue;
        }
        const float d = Database::squaredDistance(c, nearest);
        if (d < best) {
            best = d;
            street = segment;
            q = nearest;
            n = segmentNormal;
            edge = segmentEdge;
        }
    }
    if (street == nullptr) {
        return false;
    }
    // The street's normal may point to either side; it is turned towards the footprint so the
    // building stays on the cursor's side.
    if (Database::dot(n, c - q) < 0.0f) {
        n = -n;
    }
    const Vector2 pose = q + kStreetGap * n;
    CollisionBox box;
    box.setFromPose({pose.x, pose.y, Shared::directionAngle(n)}, m_input.type);
    const Vector2 centre = box.getCentre();
    // Moves the box along the street until its centre is opposite q, keeping its depth. With q at
    // (0, 0), n = (0, 1) and the centre at (3, 10), the depth is 10, the goal (0, 10) and the
    // shift (-3, 0).
    translate(box, q + n * Database::dot(centre - q, n) - centre);

    bool fits = streetBoxFits(context, box, row);
    if (!fits) {
        const Vector2 along = street->points()[edge + 1] - street->points()[edge];
        const float length = std::sqrt(Roads::squaredLength(along));
        // A segment this short has no usable direction, and the division below would fail.
        if (length <= kShortSegment) {
            return false;
        }
        const Vector2 step = along * (kStreetStep / length);
        // Step 0 is the box itself, tried above.
        for (int k = 1; k < kStreetRounds && !fits; ++k) {
            // Both directions are tried at one distance before going further, so the fit closest
            // to the cursor wins: +0.6, -0.6, +1.2, -1.2 and so on.
            for (const float sign : {1.0f, -1.0f}) {
                CollisionBox moved = box;
                translate(moved, step * (sign * static_cast<float>(k)));
                if (streetBoxFits(context, moved, row)) {
                    box = moved;
                    fits = true;
                    break;
                }
            }
        }
        if (!fits) {
            return false;
        }
    }
    // The tries that failed on the way marked the plot impossible; the one taken is clear.
    m_result = kValid;
    // A snap that hardly moved keeps the last box, so that the footprint does not jitter.
    if (m_hasLastGood && std::fabs(box.heading() - m_lastGood.heading()) < kSameHeading &&
        Database::squaredDistance(point(box, 0), point(m_lastGood, 0)) < kSameCorner) {
        out = m_lastGood;
    } else {
        // The comparison is with the kept box, not the previous update's, so slow movement adds up
        // and the box follows once its corner is about 0.7 units away.
        m_lastGood = box;
        m_hasLastGood = true;
        out = box;
    }
    resetSnap();
    return true;
}

// ---- Neighbours ----

Building* UiPlacement::findSnapTarget(const Context& context, const CollisionBox& from, std::uint8_t& side) const
{
    const Vector2 centre = from.getCentre();
    const std::array<Vector2, 4> corners = from.cornerPoints();
    Building* target = nullptr;
    float best = kNoDistance;
    for (const Core::RefPtr<Building>& b : m_nearby) {
        // The candidates are narrowed in steps: right kind, a corner within 6 units of one of
        // ours, and a free side facing us. Of those left, the nearest side midpoint wins.
        if (isDefence(b->type) || !isSameKind(context, *b)) {
            continue;
        }
        bool near = false;
        for (const Vector2 theirs : b->plot.cornerPoints()) {
            for (const Vector2 own : corners) {
                near = near || Database::squaredDistance(theirs, own) < kCornerReach;
            }
        }
        if (!near) {
            continue;
        }
        float distance = 0.0f;
        const std::uint8_t j = nearestSide(b->plot, centre, distance);
        // The side is written only together with a target, so it has no meaning when null is
        // returned.
        if (!occupied(*b, j) && distance < best) {
            best = distance;
            target = b.get();
            side = j;
        }
    }
    return target;
}

bool UiPlacement::snapToNeighbour(const Context& context, const CollisionBox& from, CollisionBox& out)
{
    // The attempts below reset m_snapTarget, so the old one is kept here both to compare with at
    // the end and to hold a reference until then.
    const Core::RefPtr<Building> before = m_snapTarget;
    std::uint8_t side = 0;
    Building* target = findSnapTarget(context, from, side);
    bool ok = false;
    if (target != nullptr) {
        // A plot on a road near the target is preferred. Only when there is none is the box set
        // directly against the target.
        ok = attachOnSide(context, *target, side, out);
        // These flips give the new box the same front direction as the target, so the two continue
        // one row.
        if (!ok && side == 0) {
            ok = attachToSide(context, *target, 0, 1, out);
        } else if (!ok && side == 1) {
            ok = attachToSide(context, *target, 1, 0, out);
        } else if (!ok) {
            // At the back the new front points sideways, in one of two directions. The one closer
            // to the footprint's present heading is tried first, then the other.
            const std::uint8_t flip = Database::dot(normal(from, 1), normal(target->plot, 2)) > 0.0f ? 1 : 0;
            ok = attachToSide(context, *target, 2, flip, out) ||
                 attachToSide(context, *target, 2, static_cast<std::uint8_t>(1 - flip), out);
        }
        if (ok) {
            // Joining the target may also bring the box next to other buildings, so the row limits
            // are checked on the final box.
            findNeighbours(out, false);
            ok = neighboursOk(context, false);
        }
    }
    if (!ok) {
        resetSnap();
    }
    afterTargetChange(before.get());
    return ok;
}

bool UiPlacement::snapToRowNeighbour(const Context& context, const CollisionBox& from, CollisionBox& out)
{
    const Core::RefPtr<Building> before = m_snapTarget;
    // Safe to drop at this point because the old target is already held in before, for the
    // comparison at the end.
    resetSnap();
    struct Candidate {
        Building* building;
        std::uint8_t side;
        float distance;
    };
    std::vector<Candidate> candidates;
    const CollisionBox pushed = pushedSides(from, kNeighbourReach);
    const Vector2 centre = from.getCentre();
    for (const Core::RefPtr<Building>& b : m_nearby) {
        // Besides kind and distance, a building with more than three distinct links is passed
        // over.
        if (isDefence(b->type) || !isSameKind(context, *b) || Shared::DbAccess::countDistinctLinks(*b) > kRowMaxLinks ||
            !b->plot.intersects(pushed)) {
            continue;
        }
        float distance = 0.0f;
        const std::uint8_t side = nearestSide(b->plot, centre, distance);
        if (!occupied(*b, side)) {
            candidates.push_back({b.get(), side, distance});
        }
    }
    // Stable, so buildings at equal distances keep their order in m_nearby and the choice does not
    // flip between updates.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    bool ok = false;
    // Here a target that does not fit gives way to the next nearest one, whereas snapToNeighbour
    // stays with a single target.
    for (const Candidate& candidate : candidates) {
        Building& target = *candidate.building;
        if (candidate.side == 0) {
            ok = attachToSide(context, target, 0, 1, out);
        } else if (candidate.side == 1) {
            ok = attachToSide(context, target, 1, 0, out);
        } else {
            const std::uint8_t flip = Database::dot(normal(from, 1), normal(target.plot, 2)) > 0.0f ? 1 : 0;
            ok = attachToSide(context, target, 2, flip, out) ||
                 attachToSide(context, target, 2, static_cast<std::uint8_t>(1 - flip), out);
        }
        if (ok) {
            break;
        }
    }
    if (ok) {
        // Checked once, for the box that fitted; if the neighbours refuse it, the remaining
        // candidates are not tried.
        findNeighbours(out, true);
        ok = neighboursOk(context, true);
    }
    if (!ok) {
        resetSnap();
    }
    afterTargetChange(before.get());
    return ok && m_snapTarget;
}

bool UiPlacement::attachOnSide(const Context& context, const Building& target, std::uint8_t side, CollisionBox& out)
{
    CollisionBox box;
    std::uint16_t road = Roads::kNone;
    std::uint16_t edge = Roads::kNone;
    if (!Roads::findPlotOnNearbyRoad(target, side, box, road, edge) || !isPlotClear(context, box)) {
        return false;
    }
    // The plot follows the road, not the target, so no target is held and rotate goes on turning
    // the input's rotation.
    m_snapTarget.reset();
    m_result = kValid;
    out = box;
    return true;
}

bool UiPlacement::attachToSide(const Context& context, Building& target, std::uint8_t side, std::uint8_t flip,
                               CollisionBox& out)
{
    m_snapTarget.reset();
    struct Fit {
        std::size_t corner;  // of the target, where the new box starts
        std::size_t facing;  // the target's normal that gives the heading
        float move;          // along the normal of the attach side
    };
    // The first index is the side, the second the flip. The pose point is the new box's corner 0:
    // with side 0 and flip 1 it starts at the target's c1 and needs only the gap of 0.025, while
    // with side 1 and flip 0 it starts at c0 and must clear a whole box, 12.025.
    static constexpr Fit kFits[3][2] = {
        {{2, 2, kAttachFar}, {1, 0, kAttachGap}},
        {{0, 0, kAttachFar}, {3, 2, kAttachGap}},
        {{3, 3, kAttachFar}, {2, 1, kAttachGap}},
    };
    const Fit& fit = kFits[side][flip != 0 ? 1 : 0];
    const CollisionBox& plot = target.plot;
    const Vector2 start = point(plot, fit.corner);
    CollisionBox box;
    // A heading points from the front to the back, as in the street snap, so half a turn makes the
    // new front look along the chosen normal.
    box.setFromPose({start.x, start.y, Shared::directionAngle(normal(plot, fit.facing)) + kPi}, m_input.type);
    translate(box, sideNormal(plot, side) * fit.move);
    return isRow() ? slideOnSideRow(context, target, side, flip, box, out)
                   : slideOnSide(context, target, side, flip, box, out);
}

bool UiPlacement::slideOnSide(const Context& context, Building& target, std::uint8_t side, std::uint8_t flip,
                              const CollisionBox& box, CollisionBox& out)
{
    // The straight box must fit and reach a road before the slide is considered; if it does not,
    // this side is refused.
    if (!isPlotClear(context, box) || !sideRoadLink(target, side, flip, box)) {
        return false;
    }
    m_lastGood = box;
    m_hasLastGood = true;
    holdTarget(target, side, flip);
    // From here the result is what the turned box's own checks leave, not an earlier try's.
    m_result = kValid;
    // Turned by the slide about the corner on the side it turns away from.
    std::size_t pivot = 0;
    if (m_slide > 0.0f) {
        pivot = flip == 0 ? 2 : 0;
    } else {
        pivot = flip == 0 ? 1 : 3;
    }
    const Vector2 at = point(box, pivot);
    CollisionBox turned;
    turned.setFromPoseDefault({at.x, at.y, box.heading() + m_slide});
    // Building the box anew moves its corners, so it is shifted back until the pivot corner lies
    // where it was.
    translate(turned, at - point(turned, pivot));
    // The turned box is handed out even if it does not fit. The checks below then leave m_result
    // impossible, and m_lastGood stays at the straight box.
    out = turned;
    if (isPlotClear(context, turned) && sideRoadLink(target, side, flip, turned)) {
        m_lastGood = turned;
    }
    return true;
}

bool UiPlacement::slideOnSideRow(const Context& context, Building& target, std::uint8_t side, std::uint8_t flip,
                                 CollisionBox box, CollisionBox& out)
{
    // Pushed forward towards a street that crosses the rays from the back corners.
    const Database::TownMap& roads = context.town.map.roads();
    const Vector2 n0 = normal(box, 0);
    bool pushed = false;
    float push = 0.0f;
    static constexpr std::size_t kRayCorners[2][2] = {{2, 1}, {3, 0}}; // ray start, front corner measured
    for (const auto& ray : kRayCorners) {
        // The ray runs from a back corner through the box and out of the front: 12 units of depth
        // and 8 beyond.
        const Vector2 start = point(box, ray[0]);
        Vector2 end = start + n0 * kRowRay;
        std::uint16_t road = 0;
        std::uint16_t edge = 0;
        // On success end is the point where the street crosses the ray; the lines below measure
        // from it.
        if (!Roads::nextRoadCrossing(edge, roads, start, end, road)) {
            continue;
        }
        const Database::RoadSegment* segment = roads.segment(road);
        Vector2 d = segment->points()[edge + 1] - segment->points()[edge];
        if (!(Roads::squaredLength(d) > 0.0f)) {
            continue;
        }
        Roads::normalizeLength(d);
        const float sine = std::fabs(Roads::cross(n0, d));
        if (!(sine > kRowMinSine)) {
            continue;
        }
        // Dividing by the sine keeps 4 units square to the street. With the crossing 17 units from
        // the back corner and a street at right angles, the push is 17 - 4 - 12 = 1. At a sine of
        // 0.5 the gap along the ray is 8, and the push becomes -3, which is backwards.
        const float candidate = Database::dot((end - n0 * (kRowPushGap / sine)) - point(box, ray[1]), n0);
        // The smaller push of the two rays wins, so the front corner nearer to a slanting street
        // keeps its gap.
        if (std::fabs(candidate) <= kRowMaxPush && (!pushed || candidate < push)) {
            push = candidate;
            pushed = true;
        }
    }
    if (pushed) {
        translate(box, n0 * push);
        m_slideLimit = push / CollisionBox::kDefaultSize;
    }
    const auto roadOk = [&](const CollisionBox& candidate) {
        if (pushed) {
            // A box pushed up to a street needs no link of its own, so a link planned earlier is
            // dropped.
            m_roadLink.reset();
            m_roadNeeded = 0;
            return true;
        }
        return sideRoadLink(target, side, flip, candidate);
    };
    if (!isPlotClear(context, box) || !roadOk(box)) {
        return false;
    }
    m_lastGood = box;
    m_hasLastGood = true;
    holdTarget(target, side, flip);
    m_result = kValid;
    m_slide = std::min(m_slide, m_slideLimit);
    // At the target's back the box slides sideways along its normal 1, otherwise forwards and
    // backwards along its front normal.
    const Vector2 along = side == 2 ? normal(box, 1) : normal(box, 0);
    CollisionBox moved = box;
    // For rows the slide counts box sizes, not radians: 0.25 moves the box 3 units.
    translate(moved, along * (m_slide * CollisionBox::kDefaultSize));
    out = moved;
    if (isPlotClear(context, moved) && roadOk(moved)) {
        m_lastGood = moved;
    }
    return true;
}

bool UiPlacement::sideRoadLink(const Building& target, std::uint8_t side, std::uint8_t flip, const CollisionBox& box)
{
    // A footprint turned away from the building's front reaches the road round its corner.
    const bool found = side == 2 ? Roads::planAccessPath(target, box, m_roadLink)
                                 : Roads::planPlotAccess(target, box, m_roadLink, flip == 0);
    // A path that was found but has no points means the plot is already connected, so no road has
    // to be built.
    m_roadNeeded = found && !m_roadLink.points.empty() ? 1 : 0;
    if (!found) {
        m_result = kImpossible;
    }
    return found;
}

bool UiPlacement::attachSquare(const Context& context, const CollisionBox& from, CollisionBox& out)
{
    const Core::RefPtr<Building> before = m_snapTarget;
    std::uint8_t nearest = 0;
    Building* target = findSnapTarget(context, from, nearest);
    bool ok = false;
    if (target != nullptr) {
        const CollisionBox& plot = target->plot;
        // The sides are tried in a fixed order, not by nearness; the search above only picks the
        // building.
        for (std::uint8_t side = 0; side < 3 && !ok; ++side) {
            if (occupied(*target, side)) {
                continue;
            }
            CollisionBox box;
            // The box starts at the target's corner 0 with its heading, then moves outward by one
            // box and the gap, so both stay aligned.
            box.setFromPoseDefault({point(plot, 0).x, point(plot, 0).y, plot.heading()});
            translate(box, sideNormal(plot, side) * kAttachFar);
            if (isPlotClear(context, box)) {
                out = box;
                holdTarget(*target, side, kNone);
                m_result = kValid;
                ok = true;
            }
        }
    }
    if (!ok) {
        resetSnap();
    }
    afterTargetChange(before.get());
    return ok;
}

// ---- Free placement and towers ----

bool UiPlacement::plotRoadLink(const Context& context, const CollisionBox& box)
{
    // Set before planning, so a failed plan leaves it at 1 until forgetAttempt clears it.
    m_roadNeeded = 1;
    const bool street = context.town.map.hitsStreet(box);
    // Unlike sideRoadLink, an empty path counts as a failure here.
    return Roads::planPathToNearestRoad(context.town.map, box, m_roadLink, street) && !m_roadLink.points.empty();
}

bool UiPlacement::validateFree(const Context& context, CollisionBox& out, bool row, bool withRoad)
{
    // Set first because neighboursOk refuses without writing a result.
    m_result = kImpossible;
    findNeighbours(m_footprint, row);
    if (!neighboursOk(context, row) || !isPlotClear(context, m_footprint)) {
        return false;
    }
    if (withRoad && !plotRoadLink(context, m_footprint)) {
        return false;
    }
    m_result = kValid;
    out = m_footprint;
    return true;
}

bool UiPlacement::validateTower(const Context& context, CollisionBox& out)
{
    // By now placeTower has put the plain tower into m_input.type, so this tests a free-standing
    // one.
    m_result = Roads::checkBuildingPlacement(m_input.type, context.town, m_footprint, context.placement);
    if (m_result != kValid || !plotRoadLink(context, m_footprint)) {
        return false;
    }
    out = m_footprint;
    return true;
}

bool UiPlacement::snapTowerToWall(const Context& context, std::uint32_t wallType, CollisionBox& out)
{
    m_result = kImpossible;
    const Database::TownMap& roads = context.town.map.roads();
    const Vector2 c = m_footprint.getCentre();
    for (const auto& slot : roads.slotTableA()) {
        const Database::RoadSegment* wall = roads.presentSegment(slot[0]);
        if (wall == nullptr) {
            continue;
        }
        Vector2 n;
        Vector2 q;
        std::uint16_t edge = 0;
        float t = 0.0f;
        // The last edge of a wall is not used: with 5 points the edges are 0 to 3, and edge 3
        // fails since 3 + 2 >= 5. The distance is tested last because q is set only by a
        // successful projection.
        if (!Roads::projectOnRoad(n, *wall, c, q, edge, t, true) || std::size_t{edge} + 2 >= wall->points().size() ||
            !(Database::squaredDistance(c, q) < kWallReach)) {
            continue;
        }
        // The tower goes to the middle of the edge, not to the point nearest to the cursor.
        const Vector2 middle = Roads::midpoint(wall->points()[edge], wall->points()[edge + 1]);
        CollisionBox box;
        box.setFromPose({middle.x, middle.y, Shared::oppositeDirectionAngle(n)}, wallType);
        centreOn(box, middle);
        out = box;
        // The first wall in reach decides: if the rules refuse the tower there, no further wall is
        // tried.
        m_result = Roads::checkBuildingPlacement(wallType, context.town, box, context.placement);
        return m_result == kValid;
    }
    return false;
}

// ---- Turning and the snap target ----

void UiPlacement::rotate(float delta)
{
    // While a target is held, its side sets the heading, so turning changes only the slide.
    if (!m_snapTarget) {
        m_input.rotation += delta;
    }
    m_slide += delta;
    if (isRow()) {
        // A street in front may have lowered m_slideLimit below the general row limit, so both
        // bounds apply.
        m_slide = std::min(m_slide, m_slideLimit);
        m_slide = std::clamp(m_slide, -kRowSlideLimit, kRowSlideLimit);
    } else {
        m_slide = std::clamp(m_slide, -kSlideLimit, kSlideLimit);
    }
}

void UiPlacement::holdTarget(Building& target, std::uint8_t side, std::uint8_t flip)
{
    m_snapTarget = &target;
    m_targetSide = side;
    m_flip = flip;
}

// Called at the end of a neighbour snap. The slide belongs to one target: it is kept while the
// same building is held and starts again at zero when the target changes or is lost.
void UiPlacement::afterTargetChange(const Building* before)
{
    if (m_snapTarget.get() != before) {
        m_slide = 0.0f;
        m_slideLimit = kRowSlideLimit;
    }
}

// Ends a snap but leaves the slide and the last good box, which the callers handle themselves.
void UiPlacement::resetSnap()
{
    m_snapTarget.reset();
    m_targetSide = kNone;
    m_flip = kNone;
    m_onLot = 0;
}

void UiPlacement::clear()
{
    resetSnap();
    // Until the next update computes a footprint, nothing counts as placeable.
    m_result = kImpossible;
    m_roadLink.reset();
    m_roadLink.clearPoints();
    m_roadNeeded = 0;
    m_slots = {};
    m_nearby.clear();
    m_slide = 0.0f;
    m_slideLimit = kRowSlideLimit;
    // The old box itself may stay, since it is not read for comparison while this flag is false.
    m_hasLastGood = false;
}

} // namespace Client
