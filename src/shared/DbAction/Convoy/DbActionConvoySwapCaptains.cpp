/*
 * Exchanges the captains of two convoys, then tells each captain which convoy it now commands.
 */
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"

#include "database/Fleet/Captain.h"

namespace Shared {

DbActionConvoySwapCaptains::DbActionConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second)
    : m_first(first), m_second(second)
{
}

void DbActionConvoySwapCaptains::execute(ActionContext&)
{
    if (!m_first || !m_second) {
        return;
    }
    // Both captains are read and held before either convoy changes, because the first setCaptain
    // replaces the first convoy's link to its old captain.
    const Core::RefPtr<Database::Captain> firstCaptain(m_first->captain());
    const Core::RefPtr<Database::Captain> secondCaptain(m_second->captain());
    m_first->setCaptain(secondCaptain.get());
    m_second->setCaptain(firstCaptain.get());
    if (secondCaptain) {
        secondCaptain->assignCommand(m_first.get());
    }
    if (firstCaptain) {
        firstCaptain->assignCommand(m_second.get());
    }
}

} // namespace Shared
