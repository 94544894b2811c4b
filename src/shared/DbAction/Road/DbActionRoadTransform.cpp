/*
 * Sets the type of one road segment, or does nothing without a town or with an index out of range.
 */
#include "shared/DbAction/Road/DbActionRoadTransform.h"

namespace Shared {

DbActionRoadTransform::DbActionRoadTransform(Database::Town* town, std::uint16_t road, std::uint8_t type)
    : m_road(road), m_type(type)
{
    m_town = town;
}

void DbActionRoadTransform::execute(ActionContext&)
{
    if (Database::TownMap* roads = roadsWith(m_road)) {
        roads->setSegmentType(m_road, m_type);
    }
}

} // namespace Shared
