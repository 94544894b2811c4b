#include "shared/DbAction/Game/DbActionGameActivity.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameActivity::DbActionGameActivity() : Sv2ClAction(kType) {}

DbActionGameActivity::DbActionGameActivity(Database::World* world, std::uint8_t activity)
    : Sv2ClAction(kType), m_world(world), m_activity(activity)
{
}

// id World; activity u8
void DbActionGameActivity::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
    out.u8(m_activity);
}

void DbActionGameActivity::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    m_activity = in.u8();
}

void DbActionGameActivity::execute(ActionContext&)
{
    if (!m_world || m_activity >= kLevels) {
        return;
    }
    const std::uint32_t flags = m_world->settingsFlags() & ~Database::World::kSettingCMask;
    m_world->setSettingsFlags(flags | (std::uint32_t{m_activity} << Database::World::kSettingCShift));
}

} // namespace Shared
