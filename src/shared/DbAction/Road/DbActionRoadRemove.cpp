#include "shared/DbAction/Road/DbActionRoadRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionRoadRemove::DbActionRoadRemove() : DbActionRoad(kType, nullptr) {}

DbActionRoadRemove::DbActionRoadRemove(Database::Town* town, std::uint16_t road) : DbActionRoad(kType, town), m_road(road)
{
}

void DbActionRoadRemove::execute(ActionContext&)
{
    if (Database::TownMap* roads = roadsWith(m_road)) {
        roads->removeSegment(m_road);
    }
}

void DbActionRoadRemove::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    out.u16(m_road);
}

void DbActionRoadRemove::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_road = in.u16();
}

} // namespace Shared
