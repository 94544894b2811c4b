/*
 * Numbers the running missions by their place in the world's list and ends a mission by queueing
 * its destruction as a database action.
 */
#include "server/Missions/MissionManager.h"

#include "database/Traders/Mission.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"

#include <limits>

namespace Server {

std::optional<std::uint16_t> MissionManager::logicIndex(const Database::Mission& mission) const
{
    const Database::World* world = m_server != nullptr ? m_server->simulation().world() : nullptr;
    if (world == nullptr) {
        return std::nullopt;
    }
    const auto& running = world->missionBlock().missions;
    const std::size_t index = Database::indexOf(running, &mission);
    // Positions up to 65535 fit the 16-bit answer; a later one counts as none instead of wrapping
    // onto another mission's number.
    if (index == running.size() || index > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(index);
}

void MissionManager::removeMission(Database::Mission& mission)
{
    if (m_server != nullptr) {
        // The mission is not touched here; its removal is left to the queued action.
        queueAction(*m_server, new ServerActionDbUpdate<Shared::DbActionMissionDestroy>(*m_server, &mission));
    }
}

} // namespace Server
