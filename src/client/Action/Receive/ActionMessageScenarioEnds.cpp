/*
 * Offers a finished scenario's score to the mission progress and saves only when
 * recordScenarioScore returns true, so other scores cause no write.
 */
#include "client/Action/Receive/ActionMessageScenarioEnds.h"

#include "client/ClientData.h"
#include "client/MissionProgress.h"

namespace Client {

void ActionMessageScenarioEnds::execute(Shared::ActionContext&)
{
    MissionProgress* progress = client() != nullptr ? client()->getMissionProgress() : nullptr;
    if (progress != nullptr && progress->recordScenarioScore(m_gameMode, m_score)) {
        saveMissionProgress(*client(), *progress);
    }
}

} // namespace Client
