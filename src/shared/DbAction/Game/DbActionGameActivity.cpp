/*
 * Replaces the activity bits in the world's settings flags and keeps the other flags.
 */
#include "shared/DbAction/Game/DbActionGameActivity.h"

namespace Shared {

DbActionGameActivity::DbActionGameActivity(Database::World* world, std::uint8_t activity)
    : m_world(world), m_activity(activity)
{
}

void DbActionGameActivity::execute(ActionContext&)
{
    if (!m_world || m_activity >= kLevels) {
        return;
    }
    // The old level is cleared first; otherwise setting 1 over 2 would leave 3.
    const std::uint32_t flags = m_world->settingsFlags() & ~Database::World::kActivityMask;
    m_world->setSettingsFlags(flags | (std::uint32_t{m_activity} << Database::World::kActivityShift));
}

} // namespace Shared
