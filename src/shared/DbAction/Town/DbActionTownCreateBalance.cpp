/*
 * Makes an empty mayor's balance for a town and period; execute() initializes it before the town
 * receives it, and needs both records.
 */
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"

namespace Shared {

void DbActionTownCreateBalance::set(Database::Town* town, std::uint8_t period)
{
    m_town = town;
    m_balance = Core::makeRef<Database::MayorBalance>();
    m_period = period;
}

void DbActionTownCreateBalance::execute(ActionContext&)
{
    if (!m_town || !m_balance) {
        return;
    }
    m_balance->initialize(m_town.get(), m_period);
    m_town->setMayorBalance(m_balance.get());
}

} // namespace Shared
