/*
 * Writes and reads the town reference of road actions, and gives them that town's road network
 * once a segment index is within range.
 */
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

void DbActionRoad::writeTown(const Core::RefPtr<Database::Town>& town, Translation& translation, ActionWriter& out)
{
    if (town) {
        out.ref(translation, town.get());
    } else {
        out.u32(kNoTown);
    }
}

void DbActionRoad::readTown(Core::RefPtr<Database::Town>& town, Translation& translation, ActionReader& in)
{
    in.ref(translation, town);
}

Database::TownMap* DbActionRoad::roadsWith(std::uint16_t road) const
{
    // With 4 segments, roads 0 to 3 pass and 4 yields null.
    if (!m_town || road >= m_town->map.roads().segmentCount()) {
        return nullptr;
    }
    return &m_town->map.roads();
}

} // namespace Shared
