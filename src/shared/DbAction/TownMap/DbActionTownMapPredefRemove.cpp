#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownMapPredefRemove::DbActionTownMapPredefRemove() : Sv2ClAction(kType) {}

DbActionTownMapPredefRemove::DbActionTownMapPredefRemove(Database::Town* town, float x, float y, float heading)
    : Sv2ClAction(kType), m_town(town), m_x(x), m_y(y), m_heading(heading)
{
}

void DbActionTownMapPredefRemove::execute(ActionContext&)
{
    if (!m_town) {
        return;
    }
    Database::CollisionBox box;
    box.setFromPoseDefault(Database::Pose{m_x, m_y, m_heading});
    m_town->map.removePlotsHit(box);
}

void DbActionTownMapPredefRemove::write(Translation&, ActionWriter& out) const
{
    out.id(m_town.get());
    out.f32(m_x);
    out.f32(m_y);
    out.f32(m_heading);
}

void DbActionTownMapPredefRemove::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    m_x = in.f32();
    m_y = in.f32();
    m_heading = in.f32();
}

} // namespace Shared
