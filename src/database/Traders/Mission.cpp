/*
 * Binds a mission to its trader, home town and script objects, and lets go of them again on
 * release or destruction.
 */
#include "database/Traders/Mission.h"

#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

namespace Database {

Mission::Mission() = default;

Mission::~Mission()
{
    freeObjectLists();
    m_homeTown.reset();
    m_trader.reset();
}

void Mission::assign(std::uint32_t kindKey, Trader* trader, Town* homeTown, std::uint32_t state,
                     const MissionObjects& objects)
{
    m_kindKey = kindKey;
    m_trader = trader;
    m_homeTown = homeTown;
    m_state = state;
    // The objects mark all their own members as changed; the mission's own change bits are not
    // touched here.
    m_objects.assign(objects);
}

void Mission::releaseReferences()
{
    m_trader.reset();
    m_homeTown.reset();
    releaseObjects();
}

void Mission::setState(std::uint32_t state)
{
    // Setting the same state again marks nothing.
    if (state != m_state) {
        m_state = state;
        markChanged(kStateChanged);
    }
}

} // namespace Database
