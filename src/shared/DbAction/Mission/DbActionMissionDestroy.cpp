#include "shared/DbAction/Mission/DbActionMissionDestroy.h"

#include "database/Mission.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

void takeOut(Database::RecordArray<Database::Mission>& list, const Database::Mission& mission)
{
    const std::size_t at = Database::indexOf(list, &mission);
    if (at != list.size()) {
        Database::removeOrdered(list, at);
    }
}

} // namespace

DbActionMissionDestroy::DbActionMissionDestroy() : Sv2ClAction(kType) {}

DbActionMissionDestroy::DbActionMissionDestroy(Database::Mission* mission) : Sv2ClAction(kType), m_mission(mission) {}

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
    m_mission->releaseReferences();
}

// mission gone Mission
void DbActionMissionDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_mission.get());
}

void DbActionMissionDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_mission);
}

} // namespace Shared
