#include "server/Engine/ServerActionDbUpdate.h"

#include "shared/DbAction/World/DbActionWorldChronicle.h"

namespace Server {

std::uint32_t stepsFromNow(ServerData& server, std::uint32_t steps)
{
    return server.simulation().currentStep() + steps;
}

void queueAction(ServerData& server, Shared::Sv2ClAction* action)
{
    server.sendQueue().push(action);
}

void writeChronicle(ServerData& server, Database::World* world, std::uint8_t kind, std::uint32_t value,
                    std::uint16_t word, std::uint8_t byte)
{
    if (world == nullptr) {
        return;
    }
    // The shared line itself: it carries no server work.
    auto* line = new Shared::DbActionWorldChronicle(world);
    line->set(kind, value, word, byte);
    server.sendQueue().push(line);
}

} // namespace Server
