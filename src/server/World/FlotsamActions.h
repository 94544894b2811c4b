#pragma once
// New flotsam at sea: every rule that drops goods, gold, a castaway or a map into the sea builds
// one of these, places it and queues it. Applied, it puts the find into the world and on the sea
// map and schedules the find's own event.
#include "core/RefPtr.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"

#include <cstdint>

namespace Database {
class World;
}

namespace Server {

class ServerActionSv2ClGameFlotsamCreate final : public ServerActionDbUpdate<Shared::DbActionGameFlotsamCreate> {
public:
    // The first event step that schedules no event.
    static constexpr std::uint32_t kNoEvent = 0xFFFFFFFF;

    // For the server's world; empty until placed.
    explicit ServerActionSv2ClGameFlotsamCreate(ServerData& server);

    // Makes the find (when there is a world) at the cell, or at the water nearest to it when the
    // cell is land, with its kind and the step of its first event (kNoEvent: none).
    void setFlotsam(std::uint16_t x, std::uint16_t y, std::uint8_t kind, std::uint32_t firstEventStep);

    // The shared change, then the find's event: a step that is not ahead of the world's step is
    // due at the next step.
    void execute(Shared::ActionContext& context) override;

    std::uint32_t firstEventStep() const { return m_firstEventStep; }

private:
    Core::RefPtr<Database::World> m_world;
    std::uint32_t m_firstEventStep = kNoEvent;
};

} // namespace Server
