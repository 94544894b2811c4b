/*
 * Resets the campaign stage to 0 in a world whose settings lack kCampaignFlag; otherwise the stage
 * stays.
 */
#include "shared/DbAction/Game/DbActionGameModeChange.h"

namespace Shared {

DbActionGameModeChange::DbActionGameModeChange(Database::World* world) : m_world(world) {}

void DbActionGameModeChange::execute(ActionContext&)
{
    if (m_world && (m_world->settingsFlags() & Database::World::kCampaignFlag) == 0) {
        m_world->setCampaignStage(0);
    }
}

} // namespace Shared
