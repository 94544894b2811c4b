/*
 * Moves a new find onto water, then books its first event once the find is in the world.
 * setFlotsam only prepares the change and keeps the step. execute reads that step again, so
 * placing has to come before execution.
 */
#include "server/World/FlotsamActions.h"

#include "database/SeaMap/Flotsam.h"
#include "database/World/World.h"
#include "server/World/EventRules.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"

#include <memory>

namespace Server {

ServerActionSv2ClGameFlotsamCreate::ServerActionSv2ClGameFlotsamCreate(ServerData& server)
    : ServerActionDbUpdate(server), m_world(server.simulation().world())
{
}

void ServerActionSv2ClGameFlotsamCreate::setFlotsam(std::uint16_t x, std::uint16_t y, std::uint8_t kind,
                                                    std::uint32_t firstEventStep)
{
    Shared::MapPoint cell{x, y};
    if (const Shared::NavMap& nav = server().context().navMap(); !nav.isWater(cell)) {
        nav.findNearestWater(cell);
    }
    m_firstEventStep = firstEventStep;
    if (m_world) {
        set(m_world.get(), cell, static_cast<std::int32_t>(firstEventStep), kind);
    }
}

void ServerActionSv2ClGameFlotsamCreate::execute(Shared::ActionContext& context)
{
    ServerActionDbUpdate::execute(context);
    Database::Flotsam* find = flotsam();
    // Without a world, a find or a first step there is nothing to schedule, though the shared
    // change has been applied by then.
    if (!m_world || find == nullptr || m_firstEventStep == kNoEvent) {
        return;
    }
    const std::uint32_t now = server().simulation().currentStep();
    // At step 500 a first step of 480 or 500 becomes 501, while 600 stays 600.
    const std::uint32_t due = m_firstEventStep > now ? m_firstEventStep : now + 1;
    server().eventQueue().insert(std::make_unique<LogicEvent<Database::Flotsam, kFlotsamExpiry>>(find, due));
}

} // namespace Server
