/*
 * Ends a construction: the building drops its site and takes the new time, the town drops the site
 * from its list, and the site is cleared last. Without a site nothing happens; building and town
 * are each optional.
 */
#include "shared/DbAction/Building/DbActionBuildingFinished.h"

namespace Shared {

namespace {

// The time word takes the new value; its two lowest bits keep theirs.
constexpr std::uint32_t kKeptBits = 0x3;

} // namespace

DbActionBuildingFinished::DbActionBuildingFinished(Database::BuildingConstruction* construction,
                                                   Database::Building* building, Database::Town* town,
                                                   std::int32_t time, std::uint8_t byte)
    : m_construction(construction), m_building(building), m_town(town), m_time(time), m_byte(byte)
{
}

void DbActionBuildingFinished::apply()
{
    if (!m_construction) {
        return;
    }
    if (m_building) {
        m_building->construction = nullptr;
        // With a time of 0x17 and an old value of 0x2 the result is 0x14 | 0x2 = 0x16.
        m_building->valueA = (static_cast<std::uint32_t>(m_time) & ~kKeptBits) | (m_building->valueA & kKeptBits);
    }
    if (m_town) {
        auto& list = m_town->constructions;
        const std::size_t at = Database::indexOf(list, m_construction.get());
        if (at != list.size()) {
            Database::removeOrdered(list, at);
        }
    }
    m_construction->clear();
}

} // namespace Shared
