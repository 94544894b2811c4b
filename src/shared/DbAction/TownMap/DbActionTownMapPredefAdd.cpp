/*
 * Adds one plot at the held position and angle to one of the map's two lists; without a town
 * nothing happens.
 */
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"

namespace Shared {

DbActionTownMapPredefAdd::DbActionTownMapPredefAdd(Database::Town* town, float x, float y, float angle,
                                                   bool firstList)
    : m_town(town), m_x(x), m_y(y), m_angle(angle), m_firstList(firstList)
{
}

void DbActionTownMapPredefAdd::execute(ActionContext&)
{
    if (m_town) {
        // The map's own flag picks its second list.
        m_town->map.addPredefinedPlot(Database::Pose{m_x, m_y, m_angle}, !m_firstList);
    }
}

} // namespace Shared
