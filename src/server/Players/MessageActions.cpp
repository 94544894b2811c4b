/*
 * Builds message actions and puts them in the action queue, so callers need not create them
 * themselves.
 */
#include "server/Players/MessageActions.h"

#include "database/World/World.h"

namespace Server {

ServerActionMessageScenarioEnd::ServerActionMessageScenarioEnd(const Database::World* world, std::int32_t score)
    : m_scenario(world != nullptr ? world->campaignStage() : 0), m_score(score)
{
}

void sendUserMessage(RuleContext& context, Database::Trader* trader, std::uint8_t second, UserMessage kind,
                     std::uint8_t first, std::int32_t value)
{
    // Here second comes before first; both are bytes, so the compiler would not notice them
    // swapped.
    queueAction(context, new ServerActionMessageUserMessage(trader, second, kind, first, value));
}

void sendVideo(RuleContext& context, Database::Trader* trader, Video video, std::uint32_t parameter)
{
    queueAction(context, new ServerActionMessageVideo(trader, video, parameter));
}

} // namespace Server
