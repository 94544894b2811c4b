/*
 * Answers town and office lookups by scanning two arrays from the front. Both are held by
 * reference, so they must outlive this object, and changes to them show in the next answer.
 */
#include "database/SeaMap/RouteTownList.h"

#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

#include <algorithm>

namespace Database {

RouteTownList::RouteTownList(const RecordArray<Town>& towns, const RecordArray<Office>& offices)
    : m_towns(towns), m_offices(offices)
{
}

Town* RouteTownList::townWithIndex(std::uint8_t index) const
{
    // Null entries are skipped; if two towns share an index byte, the first wins.
    const auto at = std::find_if(m_towns.begin(), m_towns.end(),
                                 [index](const Core::RefPtr<Town>& town) { return town && indexOf(*town) == index; });
    return at != m_towns.end() ? at->get() : nullptr;
}

bool RouteTownList::hasOfficeIn(const Town& town) const
{
    // Compares the address of the town, not its index byte.
    return std::any_of(m_offices.begin(), m_offices.end(),
                       [&town](const Core::RefPtr<Office>& office) { return office && office->town.get() == &town; });
}

} // namespace Database
