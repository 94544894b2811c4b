/*
 * Clears the plots that a box at the held pose hits on the town's map.
 */
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"

namespace Shared {

DbActionTownMapPredefRemove::DbActionTownMapPredefRemove(Database::Town* town, float x, float y, float heading)
    : m_town(town), m_x(x), m_y(y), m_heading(heading)
{
}

void DbActionTownMapPredefRemove::execute(ActionContext&)
{
    if (!m_town) {
        return;
    }
    Database::CollisionBox box;
    // The action carries no extents, so the box is built from the pose alone.
    box.setFromPoseDefault(Database::Pose{m_x, m_y, m_heading});
    m_town->map.removePlotsHit(box);
}

} // namespace Shared
