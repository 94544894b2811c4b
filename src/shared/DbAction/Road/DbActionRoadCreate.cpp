#include "shared/DbAction/Road/DbActionRoadCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Roads/RoadPathCommit.h"

namespace Shared {

DbActionRoadCreate::DbActionRoadCreate() : DbActionRoad(kType, nullptr) {}

DbActionRoadCreate::DbActionRoadCreate(Database::Town* town, const RoadPath& path)
    : DbActionRoad(kType, town), m_path(path)
{
}

void DbActionRoadCreate::execute(ActionContext&)
{
    if (m_town) {
        DbAccessRoads::commitRoadPath(m_town->map, m_path);
    }
}

void DbActionRoadCreate::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    m_path.write(out);
}

void DbActionRoadCreate::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_path.read(in);
}

} // namespace Shared
