/*
 * Prunes the world's chronicle by age, measured from the current world time.
 */
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"

#include "shared/DbAction/World/DbActionWorldChronicle.h"

#include <array>

namespace Shared {

DbActionWorldChronicleCheck::DbActionWorldChronicleCheck(Database::World* world) : m_world(world)
{
}

void DbActionWorldChronicleCheck::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    // Holds one lifetime per entry kind, so its size has to follow kKinds.
    std::array<std::uint32_t, DbActionWorldChronicle::kKinds> lifetimes;
    lifetimes.fill(kLifetime);
    m_world->pruneChronicle(lifetimes, m_world->worldTime());
}

} // namespace Shared
