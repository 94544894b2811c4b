/*
 * Due steps are counted from the simulation's current step, and both player messages are built
 * here and leave through queueAction, which hands each new action to the send queue.
 */
#include "server/ServerActionDbUpdate.h"

#include "server/MessageActions.h"

namespace Server {

std::uint32_t stepsFromNow(ServerData& server, std::uint32_t steps)
{
    // At step 1000, 50 steps give 1050; the sum is unsigned and wraps past 32 bits.
    return server.simulation().currentStep() + steps;
}

void queueAction(ServerData& server, Shared::Sv2ClAction* action)
{
    server.sendQueue().push(action);
}

void sendUserMessage(ServerData& server, Database::Trader* trader, std::uint8_t second, UserMessage kind,
                     std::uint8_t first, std::int32_t value)
{
    queueAction(server, new ServerActionMessageUserMessage(trader, second, kind, first, value));
}

void sendVideo(ServerData& server, Database::Trader* trader, Video video, std::uint32_t parameter)
{
    queueAction(server, new ServerActionMessageVideo(trader, video, parameter));
}

} // namespace Server
