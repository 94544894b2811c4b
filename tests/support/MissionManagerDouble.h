#pragma once
// Server::MissionManager as the mission actions see it: it starts a mission with the state and
// the object block its script gives, ends it with its outcome and removes it, each by pushing
// the mission action on the server's send queue.
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "support/ActionQueueDoubles.h"

#include <functional>

namespace TestSupport {

class MissionManagerDouble {
public:
    using Push = std::function<void(Shared::Sv2ClAction*)>;

    explicit MissionManagerDouble(Push push) : m_push(std::move(push)) {}

    // The script's start state and objects; the new mission.
    Database::Mission* createMission(Database::Trader* trader, Database::Town* town, std::int32_t kind,
                                     std::uint32_t state, const Database::MissionObjects& objects = {})
    {
        auto* action = new ServerDbUpdate<Shared::DbActionMissionCreate>();
        action->set(kind, trader, town, state, objects);
        Database::Mission* mission = action->mission();
        m_push(action);
        return mission;
    }
    void missionDone(Database::Mission* mission, bool success)
    {
        m_push(new ServerDbUpdate<Shared::DbActionMissionDone>(mission, success));
    }
    void removeMission(Database::Mission* mission)
    {
        m_push(new ServerDbUpdate<Shared::DbActionMissionDestroy>(mission));
    }

private:
    Push m_push;
};

} // namespace TestSupport
