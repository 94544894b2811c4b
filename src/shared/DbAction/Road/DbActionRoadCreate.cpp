/*
 * Commits a road path to its town's map and carries the path's state over the wire as one byte.
 */
#include "shared/DbAction/Road/DbActionRoadCreate.h"

#include "shared/Roads/RoadPathCommit.h"

namespace Shared {

DbActionRoadCreate::DbActionRoadCreate(Database::Town* town, const RoadPath& path) : m_path(path)
{
    m_town = town;
}

void DbActionRoadCreate::execute(ActionContext&)
{
    if (m_town) {
        DbAccessRoads::commitRoadPath(m_town->map, m_path);
    }
}

void DbActionRoadCreate::writeState(const std::int32_t& state, Translation&, ActionWriter& out)
{
    out.u8(static_cast<std::uint8_t>(state));
}

void DbActionRoadCreate::readState(std::int32_t& state, Translation&, ActionReader& in)
{
    const std::uint8_t stateByte = in.u8();
    // The range is tested only on a checked stream; otherwise the byte is stored as it came.
    if (stateByte > RoadPath::Gate && in.checked()) {
        in.refuse(ActionStreamError::Malformed);
    }
    state = stateByte;
}

} // namespace Shared
