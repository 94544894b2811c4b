/*
 * Helpers for server work done around a change: they count due steps from the world's current step
 * and queue follow-up actions for sending.
 */
#include "server/Engine/ServerActionDbUpdate.h"

#include "shared/DbAction/World/DbActionWorldChronicle.h"

namespace Server {

std::uint32_t stepsFromNow(RuleContext& context, std::uint32_t steps)
{
    // At step 1000, 256 steps ahead gives 1256; without a world it gives 256.
    return context.currentStep() + steps;
}

void queueAction(RuleContext& context, Shared::Sv2ClAction* action)
{
    context.actions().push(action);
}

void queueAction(ServerData& server, Shared::Sv2ClAction* action)
{
    server.sendQueue().push(action);
}

void writeChronicle(RuleContext& context, Database::World* world, std::uint8_t kind, std::uint32_t value,
                    std::uint16_t word, std::uint8_t byte)
{
    if (world == nullptr) {
        return;
    }
    // The shared line itself: it carries no server work.
    auto* line = new Shared::DbActionWorldChronicle(world);
    // Filled before the push, which may execute the line at once.
    line->set(kind, value, word, byte);
    context.actions().push(line);
}

} // namespace Server
