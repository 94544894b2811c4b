#include "shared/DbAction/Game/DbActionGameModeChange.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameModeChange::DbActionGameModeChange() : Sv2ClAction(kType) {}

DbActionGameModeChange::DbActionGameModeChange(Database::World* world) : Sv2ClAction(kType), m_world(world) {}

// id World
void DbActionGameModeChange::write(Translation&, ActionWriter& out) const
{
    out.id(m_world.get());
}

void DbActionGameModeChange::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
}

void DbActionGameModeChange::execute(ActionContext&)
{
    if (m_world && (m_world->settingsFlags() & Database::World::kSettingBFlag) == 0) {
        m_world->setSettingB(0);
    }
}

} // namespace Shared
