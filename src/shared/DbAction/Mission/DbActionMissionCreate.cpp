/*
 * Starts a mission in two steps: set() keeps the values and makes a blank Mission record, and
 * execute() fills that record and adds it to the running missions. execute() does nothing until
 * both the record and a trader are there.
 */
#include "shared/DbAction/Mission/DbActionMissionCreate.h"

#include "database/World/World.h"

namespace Shared {

DbActionMissionCreate::~DbActionMissionCreate()
{
    m_objects.freeLists();
}

void DbActionMissionCreate::set(std::int32_t missionIndex, Database::Trader* trader, Database::Town* town,
                                std::uint32_t state, const Database::MissionObjects& objects)
{
    m_missionIndex = missionIndex;
    m_trader = trader;
    m_town = town;
    m_state = state;
    m_objects.assign(objects);
    m_mission = Core::makeRef<Database::Mission>();
}

void DbActionMissionCreate::execute(ActionContext&)
{
    if (!m_mission || !m_trader) {
        return;
    }
    m_mission->assign(static_cast<std::uint32_t>(m_missionIndex), m_trader.get(), m_town.get(), m_state, m_objects);
    // A trader without a world still gets its mission filled; only the listing is skipped.
    if (m_trader->world) {
        m_trader->world->missionBlock().missions.push_back(m_mission);
    }
}

} // namespace Shared
