#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownMapPredefAdd::DbActionTownMapPredefAdd() : Sv2ClAction(kType) {}

DbActionTownMapPredefAdd::DbActionTownMapPredefAdd(Database::Town* town, float x, float y, float angle,
                                                   bool firstList)
    : Sv2ClAction(kType), m_town(town), m_x(x), m_y(y), m_angle(angle), m_firstList(firstList)
{
}

void DbActionTownMapPredefAdd::execute(ActionContext&)
{
    if (m_town) {
        // The map's own flag picks its second list.
        m_town->map.addPredefinedPlot(Database::Pose{m_x, m_y, m_angle}, !m_firstList);
    }
}

void DbActionTownMapPredefAdd::write(Translation&, ActionWriter& out) const
{
    out.id(m_town.get());
    out.f32(m_x);
    out.f32(m_y);
    out.f32(m_angle);
    out.boolean(m_firstList);
}

void DbActionTownMapPredefAdd::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    m_x = in.f32();
    m_y = in.f32();
    m_angle = in.f32();
    m_firstList = in.booleanOne();
}

} // namespace Shared
