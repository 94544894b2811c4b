/*
 * Moves a mission from the running to the finished list and sets its final state, provided its
 * trader belongs to a world.
 */
#include "shared/DbAction/Mission/DbActionMissionDone.h"

#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

DbActionMissionDone::DbActionMissionDone(Database::Mission* mission, bool success)
    : m_mission(mission), m_success(success)
{
}

DbActionMissionDone::~DbActionMissionDone() = default;

void DbActionMissionDone::execute(ActionContext&)
{
    if (!m_mission || m_mission->trader() == nullptr || !m_mission->trader()->world) {
        return;
    }
    Database::MissionBlock& missions = m_mission->trader()->world->missionBlock();
    const std::size_t running = Database::indexOf(missions.missions, m_mission.get());
    // Only a mission that is running and not yet finished passes, so a repeated action neither
    // lists it twice nor changes its state.
    if (running == missions.missions.size() ||
        Database::indexOf(missions.finishedMissions, m_mission.get()) != missions.finishedMissions.size()) {
        return;
    }
    const Core::RefPtr<Database::Mission> mission = m_mission;
    // Uses the index found above, so the running list must not change in between.
    Database::removeOrdered(missions.missions, running);
    missions.finishedMissions.push_back(mission);
    mission->setState(m_success ? Database::Mission::kStateSucceeded : Database::Mission::kStateFailed);
}

} // namespace Shared
