/*
 * Takes a mission off the lists of its trader's world, then has it release its references.
 */
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"

#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

namespace {

void takeOut(Database::RecordArray<Database::Mission>& list, const Database::Mission& mission)
{
    // indexOf() gives the list's size for a mission it does not find, and that list then stays as
    // it is.
    const std::size_t at = Database::indexOf(list, &mission);
    if (at != list.size()) {
        Database::removeOrdered(list, at);
    }
}

} // namespace

DbActionMissionDestroy::DbActionMissionDestroy(Database::Mission* mission) : m_mission(mission) {}

DbActionMissionDestroy::~DbActionMissionDestroy() = default;

void DbActionMissionDestroy::execute(ActionContext&)
{
    if (!m_mission) {
        return;
    }
    if (m_mission->trader() != nullptr && m_mission->trader()->world) {
        Database::MissionBlock& missions = m_mission->trader()->world->missionBlock();
        takeOut(missions.missions, *m_mission);
        takeOut(missions.finishedMissions, *m_mission);
    }
    // Runs after the lists, which are reached through the mission's own trader, and also when
    // there is no trader or world.
    m_mission->releaseReferences();
}

} // namespace Shared
