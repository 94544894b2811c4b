/*
 * Removes one segment from the town's road network, or does nothing without a town or with an
 * index out of range.
 */
#include "shared/DbAction/Road/DbActionRoadRemove.h"

namespace Shared {

DbActionRoadRemove::DbActionRoadRemove(Database::Town* town, std::uint16_t road) : m_road(road)
{
    m_town = town;
}

void DbActionRoadRemove::execute(ActionContext&)
{
    if (Database::TownMap* roads = roadsWith(m_road)) {
        roads->removeSegment(m_road);
    }
}

} // namespace Shared
