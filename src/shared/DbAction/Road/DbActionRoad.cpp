#include "shared/DbAction/Road/DbActionRoad.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

void DbActionRoad::writeTown(Translation& translation, ActionWriter& out) const
{
    if (m_town) {
        out.ref(translation, m_town.get());
    } else {
        out.u32(kNoTown);
    }
}

void DbActionRoad::readTown(Translation& translation, ActionReader& in) { in.ref(translation, m_town); }

Database::TownMap* DbActionRoad::roadsWith(std::uint16_t road) const
{
    if (!m_town || road >= m_town->map.roads().segmentCount()) {
        return nullptr;
    }
    return &m_town->map.roads();
}

} // namespace Shared
