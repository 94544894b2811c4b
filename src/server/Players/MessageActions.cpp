#include "server/Players/MessageActions.h"

#include "database/World/World.h"

namespace Server {

ServerActionMessageScenarioEnd::ServerActionMessageScenarioEnd(const Database::World* world, std::int32_t score)
    : m_scenario(world != nullptr ? world->campaignStage() : 0), m_score(score)
{
}

} // namespace Server
