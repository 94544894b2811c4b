/*
 * Changes no game data itself: it signals the mission's id, or does nothing without a mission.
 */
#include "client/Action/Receive/ActionSv2ClMissionUpdate.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClMissionUpdate::execute(Shared::ActionContext&)
{
    if (m_mission) {
        Reaction(client()).signal(GuiSignalId::MissionProgress, 0, Reaction::idOf(m_mission.get()), 0);
    }
}

} // namespace Client
