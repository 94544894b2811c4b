/*
 * Gives a town a shipyard. set() leaves the action unchanged for a null town or one with a yard,
 * and execute() needs both records.
 */
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"

namespace Shared {

void DbActionTownCreateShipYard::set(Database::Town* town)
{
    if (town != nullptr && !town->shipYard) {
        m_town = town;
        m_yard = Core::makeRef<Database::ShipYard>();
    }
}

void DbActionTownCreateShipYard::execute(ActionContext&)
{
    if (!m_town || !m_yard) {
        return;
    }
    m_yard->initialize(m_town.get());
    m_town->attachShipYard(m_yard.get());
}

} // namespace Shared
