// The town wall's planning in the construction proxy: the five end points slide along their
// guides, the wall roads between them follow, and the plan is sent once the mayor confirms it.
#include "client/Ui/UiProxyConstruction.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "core/StringDatabase.h"
#include "database/GameNumbers.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/RoadBoxes.h"
#include "shared/Roads/SplineSampling.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using Database::Vector2;
using Planner = UiWallPlanner;

// A piece running along positive x, d = (1, 0), gives the normal (0, -1). The callers divide by
// nothing else, so a piece of zero length has to be caught here; it yields the zero vector.
float lengthOf(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The unit normal of a guide piece, on the side the town-road code takes (the direction turned
// clockwise).
Vector2 pieceNormal(Vector2 a, Vector2 b)
{
    const Vector2 d = b - a;
    const float length = lengthOf(d);
    return length > 0.0f ? Vector2{d.y / length, -d.x / length} : Vector2{};
}

// The point at the distance along the polyline from its start, with its piece's normal; the
// lengths are the polyline's piece lengths.
Planner::PointWithNormal alongFromStart(const std::vector<Vector2>& points, const std::vector<float>& lengths,
                                        float distance)
{
    float run = 0.0f;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Pieces are walked until the running length reaches the distance: with lengths 10 and 30
        // and a distance of 25, the second piece matches and t is (25 - 10) / 30 = 0.5.
        // Zero-length pieces are passed over, which also keeps the division defined.
        if (run + lengths[i] >= distance && lengths[i] > 0.0f) {
            const float t = (distance - run) / lengths[i];
            return {points[i] + (points[i + 1] - points[i]) * t, pieceNormal(points[i], points[i + 1])};
        }
        run += lengths[i];
    }
    // Reached when the distance exceeds the whole polyline. It needs two points, since the index
    // would wrap below that; computeGuides calls it only for guides longer than kLongGuide.
    return {points.back(), pieceNormal(points[points.size() - 2], points.back())};
}

// The same, counted back from the polyline's end.
Planner::PointWithNormal alongFromEnd(const std::vector<Vector2>& points, const std::vector<float>& lengths,
                                      float distance)
{
    float run = 0.0f;
    for (std::size_t i = lengths.size(); i-- > 0;) {
        if (run + lengths[i] >= distance && lengths[i] > 0.0f) {
            const float t = (distance - run) / lengths[i];
            // Here t runs from the piece's far end towards its start, but the normal is still
            // taken in the forward direction, so handles snapped from either end face the same
            // side.
            return {points[i + 1] + (points[i] - points[i + 1]) * t, pieceNormal(points[i], points[i + 1])};
        }
        run += lengths[i];
    }
    return {points.front(), pieceNormal(points[0], points[1])};
}

// The projection of a point onto a polyline: the nearest point of its pieces, the piece, the
// parameter on it (unclamped) and the piece's normal. False for fewer than two points or when the
// parameter on the nearest piece lies outside 0..1.
struct Projection {
    Vector2 point;
    Vector2 normal;
    std::size_t piece = 0;
    float t = 0.0f;
};

bool projectOnGuide(const std::vector<Vector2>& points, Vector2 cursor, Projection& found)
{
    if (points.size() < 2) {
        return false;
    }
    float best = 3.4028235e38f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2 a = points[i];
        const Vector2 d = points[i + 1] - a;
        const float squared = d.x * d.x + d.y * d.y;
        const Vector2 offset = cursor - a;
        // A piece without length gets parameter 0 and so stands for its start point.
        const float t = squared > 0.0f ? (offset.x * d.x + offset.y * d.y) / squared : 0.0f;
        const Vector2 candidate = a + d * std::clamp(t, 0.0f, 1.0f);
        const Vector2 gap = candidate - cursor;
        const float distance = gap.x * gap.x + gap.y * gap.y;
        // The strict comparison lets the earlier piece win a tie, as happens when the nearest
        // point is the corner two pieces share.
        if (distance < best) {
            best = distance;
            // The point is clamped to the piece but t is stored as computed, so a caller that
            // ignores a false result still gets a point on the guide. validatePlan relies on that.
            found = {candidate, pieceNormal(a, points[i + 1]), i, t};
        }
    }
    // A cursor beyond an end gives, say, t = 1.2 and fails. So does one outside a bend, where the
    // nearest point is the corner itself; the handle then stays where it was.
    return found.t >= 0.0f && found.t <= 1.0f;
}

} // namespace

void UiProxyConstruction::resetPlanner() { m_planner = UiWallPlanner{}; }

void UiProxyConstruction::startWallPlanning()
{
    resetPlanner();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (current == nullptr || data == nullptr) {
        return;
    }
    // The order matters: computeGuides confirms that there are five guides with points before
    // validatePlan indexes them. Planning mode is entered only once all three steps succeed.
    if (!Shared::DbAccessRoads::collectGateTracks(*current, data->townMaps, m_planner.guides) || !computeGuides() ||
        !validatePlan(*current)) {
        return;
    }
    // The flag is passed on before it is raised, so the HUD switch can tell a fresh start from a
    // restart while planning is already on.
    enterHud(m_wallPlanning);
    m_wallPlanning = true;
    refreshView();
}

bool UiProxyConstruction::computeGuides()
{
    if (m_planner.guides.size() != Planner::kHandles) {
        return false;
    }
    for (std::size_t i = 0; i < Planner::kHandles; ++i) {
        const Shared::DbAccessRoads::GateTrack& guide = m_planner.guides[i];
        if (guide.points.empty()) {
            return false;
        }
        std::vector<float>& lengths = m_planner.guidePieceLengths[i];
        lengths.clear();
        float total = 0.0f;
        // A guide of one point produces no lengths and a total of 0, so it counts as short below
        // and takes the guide's own normal.
        for (std::size_t k = 0; k + 1 < guide.points.size(); ++k) {
            lengths.push_back(lengthOf(guide.points[k + 1] - guide.points[k]));
            total += lengths.back();
        }
        auto& positions = m_planner.handlePositions[i];
        const Vector2 startNormal =
            guide.points.size() < 2 ? guide.normal : pieceNormal(guide.points[0], guide.points[1]);
        positions[Planner::Start] = {guide.points.front(), startNormal};
        positions[Planner::End] = {guide.points.back(), guide.normal};
        // The limit of 55 is the two snap distances together, 25 + 30. On a guide of 60 the inner
        // positions lie 25 and 30 from the start, so they never swap order.
        m_planner.guideLong[i] = total > kLongGuide;
        if (m_planner.guideLong[i]) {
            positions[Planner::AfterStart] = alongFromStart(guide.points, lengths, kSnapAfterStart);
            positions[Planner::BeforeEnd] = alongFromEnd(guide.points, lengths, kSnapBeforeEnd);
        } else {
            // Short guides have no inner snap positions; updateHandleAt checks guideLong before it
            // uses these two.
            positions[Planner::AfterStart] = positions[Planner::Start];
            positions[Planner::BeforeEnd] = positions[Planner::Start];
        }
    }
    return true;
}

// Keeps the point to be sent, the handle's box, the wall roads and the free flag in step for one
// handle. The caller must set the handle's state first, because the free flag depends on it, and
// check the adjoining roads afterwards.
void UiProxyConstruction::layHandle(const Database::Town& current, std::size_t handle, Vector2 point, Vector2 normal)
{
    m_planner.handlePoints[handle] = point;
    Shared::DbAccessRoads::alignToRoad(normal, m_planner.handleBoxes[handle], point,
                                       static_cast<std::uint32_t>(handle));
    Shared::DbAccessRoads::placeWallGate(normal, point, current, static_cast<std::uint32_t>(handle),
                                         m_planner.wallRoads);
    // A handle left at its start counts as free without a plot test, since the wall does not move
    // there.
    m_planner.handleFree[handle] = m_planner.handleStates[handle] != Planner::kAtStart
                                       ? Shared::DbAccessRoads::plotFree(current, m_planner.handleBoxes[handle])
                                       : true;
}

// Lays the plan as it stands when planning begins. Only missing data makes it fail; a collision is
// recorded in the free flags and left for finishWall to judge.
bool UiProxyConstruction::validatePlan(const Database::Town& current)
{
    const Shared::DataMgr* data = rules();
    Shared::DbAccessRoads::GatePoints ends{};
    if (data == nullptr || !Shared::DbAccessRoads::copyWallSplines(current, data->townMaps, m_planner.wallRoads) ||
        !Shared::DbAccessRoads::wallGatePositions(current, data->townMaps, kWallStartDistance, ends)) {
        return false;
    }
    for (std::size_t i = 0; i < Planner::kHandles; ++i) {
        const Shared::DbAccessRoads::GateTrack& guide = m_planner.guides[i];
        Vector2 point = ends[i];
        Vector2 normal = guide.normal;
        // A guide of one point leaves its end point nowhere to go; so does an end point that
        // already stands at the end of a longer guide.
        bool fixed = true;
        Projection projection;
        if (guide.points.size() >= 2) {
            // The result is ignored on purpose: even when the projection falls outside the piece,
            // the clamped point and its normal are usable.
            projectOnGuide(guide.points, ends[i], projection);
            point = projection.point;
            normal = projection.normal;
            // The piece index plus 2 equals the point count only on the last piece: four points
            // make pieces 0 to 2, and 2 + 2 = 4. As t is unclamped, a point past the guide's end
            // counts as fixed too.
            fixed = projection.piece + 2 == guide.points.size() && projection.t > 0.99f;
        }
        m_planner.handleStates[i] = fixed ? Planner::kFixed : Planner::kPlanned;
        layHandle(current, i, point, normal);
    }
    // Roads get a loop of their own because road j depends on handles j and j + 1, and both must
    // be laid before it is checked.
    for (std::size_t j = 0; j < Planner::kRoads; ++j) {
        m_planner.wallRoadFree[j] = checkWallRoad(current, j);
    }
    refreshRoadUse();
    return true;
}

bool UiProxyConstruction::checkWallRoad(const Database::Town& current, std::size_t road)
{
    std::vector<Vector2> right;
    // The left edge stays in the planner because wallPieceCount derives the number of pieces from
    // it; the right edge is needed only for the call. Clearing first keeps a missing road from
    // showing its previous edge.
    std::vector<Vector2>& left = m_planner.wallRoadEdges[road];
    left.clear();
    if (road < m_planner.wallRoads.size() && m_planner.wallRoads[road]) {
        Shared::DbAccessRoads::roadEdges(*m_planner.wallRoads[road], left, right);
    }
    return Shared::DbAccessRoads::checkPathCollisions(current, left);
}

void UiProxyConstruction::refreshRoadUse()
{
    for (std::size_t j = 0; j < Planner::kRoads; ++j) {
        // One planned end is enough to put a road to use. The index j + 1 stays in range because
        // there is one road fewer than there are handles.
        m_planner.wallRoadUsed[j] =
            m_planner.handleStates[j] == Planner::kPlanned || m_planner.handleStates[j + 1] == Planner::kPlanned;
    }
}

void UiProxyConstruction::selectHandle(std::uint8_t handle)
{
    if (!m_wallPlanning || handle >= Planner::kHandles || m_planner.handleStates[handle] == Planner::kFixed) {
        return;
    }
    m_planner.selectedHandle = handle;
    if (Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr) {
        sound->playEvent(kSelectSound);
    }
}

void UiProxyConstruction::confirmHandle()
{
    if (!m_wallPlanning) {
        return;
    }
    // The handle must follow the cursor one last time before the selection is dropped, as
    // updateHandle does nothing without a selected handle.
    updateHandle();
    m_planner.selectedHandle = Planner::kNoHandle;
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    const ::Sound::SoundSystem* service = sound != nullptr ? sound->getSoundService() : nullptr;
    if (service != nullptr && service->eventSystem() != nullptr) {
        if (auto event = sound->getEvent(Core::StringDatabase::instance()->intern(kConfirmSound))) {
            sound->startEvent(event.get());
        }
    }
}

void UiProxyConstruction::updateHandle()
{
    Vector2 cursor;
    // The range test also covers kNoHandle, whose value 255 lies above every handle index.
    if (m_client != nullptr && m_planner.selectedHandle < Planner::kHandles &&
        UiPlacement::cursorOnMap(*m_client, cursor)) {
        updateHandleAt(cursor);
    }
}

void UiProxyConstruction::updateHandleAt(Vector2 cursor)
{
    const std::uint8_t h = m_planner.selectedHandle;
    const Database::Town* current = town();
    if (h >= Planner::kHandles || current == nullptr || h >= m_planner.guides.size()) {
        return;
    }
    const std::vector<Vector2>& points = m_planner.guides[h].points;
    Projection projection;
    if (!projectOnGuide(points, cursor, projection)) {
        return;
    }
    const std::vector<float>& lengths = m_planner.guidePieceLengths[h];
    // u becomes the distance from the guide's start and v the distance to its end. With pieces of
    // 20 and 40 and the cursor halfway along the second, u is 20 + 20 = 40 and v is 20, so this
    // long guide snaps to BeforeEnd.
    float u = 0.0f;
    float total = 0.0f;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        if (k < projection.piece) {
            u += lengths[k];
        }
        total += lengths[k];
    }
    if (projection.piece < lengths.size()) {
        u += lengths[projection.piece] * projection.t;
    }
    const float v = total - u;
    const auto& positions = m_planner.handlePositions[h];
    const bool longGuide = m_planner.guideLong[h];
    Planner::PointWithNormal chosen{projection.point, projection.normal};
    // The start is tested first and so wins on a guide too short to keep both ends apart. On a
    // long guide, a cursor 10 to 25 along jumps to the 25 mark, so a planned handle never stands
    // closer to the start than that.
    if (u < kEndReach) {
        chosen = positions[Planner::Start];
        m_planner.handleStates[h] = Planner::kAtStart;
    } else {
        m_planner.handleStates[h] = Planner::kPlanned;
        if (longGuide && u < kSnapAfterStart) {
            chosen = positions[Planner::AfterStart];
        } else if (v < kEndReach) {
            chosen = positions[Planner::End];
        } else if (longGuide && v < kSnapBeforeEnd) {
            chosen = positions[Planner::BeforeEnd];
        }
    }
    layHandle(*current, h, chosen.point, chosen.normal);

    const bool closed = (current->stickyFlags() & Database::Town::kClosedWall) != 0;
    const auto recheck = [&](std::size_t road) { m_planner.wallRoadFree[road] = checkWallRoad(*current, road); };
    // Only roads whose ends can have moved are checked again. With a closed wall, the last road is
    // rechecked when handle 0 moves and not when the last handle does.
    if (h == 0) {
        recheck(0);
        if (closed) {
            recheck(3);
        }
    } else if (h < Planner::kHandles - 1) {
        // An inner handle lies between two roads: handle 2 touches roads 1 and 2.
        recheck(h - 1u);
        recheck(h);
    } else if (!closed) {
        recheck(3);
    }
    // The handle may have switched between start and planned, which changes whether its roads are
    // in use.
    refreshRoadUse();
}

Database::CollisionBox UiProxyConstruction::handlePreview(std::uint8_t handle)
{
    if (!m_wallPlanning || handle >= Planner::kHandles) {
        return {};
    }
    // This moves the selected handle, which need not be the one asked for, so reading any preview
    // brings the plan up to the cursor.
    updateHandle();
    return m_planner.handleBoxes[handle];
}

std::int32_t UiProxyConstruction::wallPieceCount() const
{
    std::int32_t count = 0;
    for (std::size_t j = 0; j < Planner::kRoads; ++j) {
        if (m_planner.wallRoadUsed[j] && !m_planner.wallRoadEdges[j].empty()) {
            // An edge of n points has n - 1 pieces; the test for an empty edge keeps a missing
            // road from counting as -1.
            count += static_cast<std::int32_t>(m_planner.wallRoadEdges[j].size()) - 1;
        }
    }
    // Only handles 1 to 3 add a piece of their own. If handle 1 alone is planned and its roads
    // have 5 and 4 edge points, the count is 4 + 3 + 1 = 8.
    for (std::size_t h = 1; h < Planner::kHandles - 1; ++h) {
        if (m_planner.handleStates[h] == Planner::kPlanned) {
            ++count;
        }
    }
    return count;
}

bool UiProxyConstruction::wallAffordable() const
{
    return m_wallPlanning && buildCost(Database::BuildingType::kDefenseWall).affordable;
}

void UiProxyConstruction::finishWall()
{
    bool planned = false;
    for (const std::int32_t state : m_planner.handleStates) {
        planned = planned || state == Planner::kPlanned;
    }
    // With nothing planned there is nothing to ask about, so the mode ends without a dialog.
    if (player() == nullptr || !planned) {
        cancelWallPlanning();
        return;
    }
    bool free = true;
    for (const bool flag : m_planner.handleFree) {
        free = free && flag;
    }
    for (const bool flag : m_planner.wallRoadFree) {
        free = free && flag;
    }
    // Only a dialog is opened here and the plan stays as it is; buildWall is what sends it.
    openDialog(free && wallAffordable() ? kWallCreatedDialog : kWallImpossibleDialog);
}

void UiProxyConstruction::buildWall()
{
    Database::Town* current = town();
    Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (current != nullptr && own != nullptr && queue != nullptr) {
        // All five points are sent, unmoved ones included. This has to come before
        // cancelWallPlanning, which resets the planner and its points.
        queue->push(new ActionPlayerBuildWall(m_planner.handlePoints, own, current));
    }
    cancelWallPlanning();
}

void UiProxyConstruction::cancelWallPlanning()
{
    // The old flag is kept so that leaveHud knows whether planning was on. The view is refreshed
    // last, when flag and planner are already reset.
    const bool wasPlanning = m_wallPlanning;
    m_wallPlanning = false;
    leaveHud(wasPlanning);
    resetPlanner();
    refreshView();
}

} // namespace Client
