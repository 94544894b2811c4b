#include "shared/DbAction/Road/DbActionRoadTransform.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionRoadTransform::DbActionRoadTransform() : DbActionRoad(kType, nullptr) {}

DbActionRoadTransform::DbActionRoadTransform(Database::Town* town, std::uint16_t road, std::uint8_t type)
    : DbActionRoad(kType, town), m_road(road), m_type(type)
{
}

void DbActionRoadTransform::execute(ActionContext&)
{
    if (Database::TownMap* roads = roadsWith(m_road)) {
        roads->setSegmentType(m_road, m_type);
    }
}

void DbActionRoadTransform::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    out.u16(m_road);
    out.u8(m_type);
}

void DbActionRoadTransform::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_road = in.u16();
    m_type = in.u8();
}

} // namespace Shared
