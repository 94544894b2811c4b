/*
 * Keeps a building placement under the mouse and decides whether it could be built there. The
 * per-frame update runs the full one while a placement is active: it projects the cursor onto the
 * ground, stores that point and hands its map position to decideValid, whose answer isValid then
 * returns. Nothing is recomputed until setClient has supplied a client. The remaining methods log
 * their call, and closing or resetting also clears the open flag.
 */
#include "client/Interim/UiProxyConstruction.h"

#include "client/ClientData.h"
#include "client/Interim/CallLog.h"

#include <string>
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/Roads/Placement.h"

namespace Client {

void UiProxyConstruction::update()
{
    Interim::logCall("UiProxyConstruction::update");
    // Without a client or an active placement m_valid keeps its last value, so one given through
    // setValid stands.
    if (m_client == nullptr || !m_placement.active) {
        return;
    }
    UiProxySet* proxies = m_client->getUiProxies();
    ViewMgr* views = m_client->getViewMgr();
    View* view = views != nullptr ? views->currentView() : nullptr;
    if (proxies == nullptr || view == nullptr) {
        m_valid = false;
        return;
    }
    const UiProxyTownInfo::CursorInfo& cursor = proxies->townInfo().cursorInfo();
    Render::Vector4 ground;
    if (!view->screenToGround(cursor.x, cursor.y, ground)) {
        // The cursor points past the ground: the placement stays where it was, not buildable.
        m_valid = false;
        return;
    }
    // The stored placement keeps world coordinates; only the check below works with map
    // coordinates.
    m_placement.x = ground.x;
    m_placement.z = ground.z;
    Render::Vector4 map;
    if (!view->worldToMap(ground, map)) {
        map = ground; // the view's world is the town map itself
    }
    m_valid = decideValid(map.x, map.z);
}

// Uses m_client unchecked, so it may run only after the null test in update. Anything else
// missing, from the building type to the town or player, counts as not buildable.
bool UiProxyConstruction::decideValid(float mapX, float mapZ) const
{
    if (!m_placement.hasBuildingType || m_placement.buildingType < 0) {
        return false;
    }
    StateMgr* states = m_client->getStateMgr();
    Simulation* simulation = m_client->getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (states == nullptr || rules == nullptr) {
        return false;
    }
    const Database::Town* town = states->observation().town();
    const Database::Trader* player = states->observation().localPlayer();
    if (town == nullptr || player == nullptr) {
        return false;
    }
    const auto type = static_cast<std::uint32_t>(m_placement.buildingType);
    const std::int32_t cost = Shared::DbAccess::buildingCost(*rules, type, *town);
    // A negative cost is refused by itself, because a balance of 0 or more would otherwise cover
    // it. Money equal to the cost is enough: 500 against 500 goes on to the placement check.
    if (cost < 0 || player->money() < cost) {
        return false;
    }
    const Shared::DbAccessRoads::PlacementRules placementRules{rules->townMaps, rules->tradeSystem};
    const Database::Pose pose{mapX, mapZ, m_placement.angle};
    return Shared::DbAccessRoads::checkPlacementAtPose(pose, *town, type, placementRules) ==
           Shared::DbAccessRoads::PlacementFree;
}

void UiProxyConstruction::update(float time)
{
    m_frameTime = time;
    if (m_placement.active) {
        update();
    }
}

// The argument only selects the logged text; the screen counts as closed either way.
void UiProxyConstruction::close(bool open)
{
    Interim::logCall(open ? "UiProxyConstruction::close(1)" : "UiProxyConstruction::close(0)");
    m_open = false;
}

void UiProxyConstruction::reset()
{
    Interim::logCall("UiProxyConstruction::reset");
    m_client = nullptr;
    m_open = false;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyConstruction::upgradeAnswer(bool confirmed) { Interim::logCall(std::string("UiProxyConstruction::upgradeAnswer(") + (confirmed ? "1)" : "0)")); }
void UiProxyConstruction::sendPlannedWall() { Interim::logCall("UiProxyConstruction::sendPlannedWall"); }
void UiProxyConstruction::endWallPlanning() { Interim::logCall("UiProxyConstruction::endWallPlanning"); }

} // namespace Client
