/*
 * Turns a running mission into its position in the world's mission list, given as a 16-bit number,
 * or into nothing when server, world or mission is absent.
 */
#include "server/MissionManager.h"

#include "database/Traders/Mission.h"
#include "database/World/World.h"
#include "server/ServerData.h"
#include "server/Simulation.h"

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
    // An index equal to the list's size means the mission was not found.
    if (index == running.size() || index > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(index);
}

} // namespace Server
