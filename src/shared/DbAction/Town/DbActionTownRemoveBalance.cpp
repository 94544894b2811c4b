/*
 * Takes the mayor's balance from a town and out of the id translation on both sides. Unmapping
 * happens while the action is written or read, the removal itself in execute().
 */
#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"

#include "database/Towns/MayorBalance.h"

namespace Shared {

// The balance is remembered here so that the writer can still unmap it after execute() has cleared
// the town's reference.
DbActionTownRemoveBalance::DbActionTownRemoveBalance(Database::Town* town)
    : m_town(town), m_unmapped(town != nullptr ? town->mayorBalance : nullptr)
{
}

void DbActionTownRemoveBalance::execute(ActionContext&)
{
    if (!m_town || !m_town->mayorBalance) {
        return;
    }
    const Core::RefPtr<Database::MayorBalance> balance = m_town->mayorBalance;
    balance->setTown(nullptr);
    m_town->mayorBalance = nullptr;
}

void DbActionTownRemoveBalance::unmapWritten(const DbActionTownRemoveBalance& self, Translation& translation,
                                             ActionWriter&)
{
    if (self.m_unmapped && translation.idOf(*self.m_unmapped) != 0) {
        translation.remove(*self.m_unmapped);
    }
}

void DbActionTownRemoveBalance::unmapRead(DbActionTownRemoveBalance& self, Translation& translation, ActionReader&)
{
    const Core::RefPtr<Database::Town>& town = self.m_town;
    // The balance is found through the town, so reading has to come before execute(). An id of 0
    // means there is nothing to unmap.
    if (town && town->mayorBalance && translation.idOf(*town->mayorBalance) != 0) {
        self.m_unmapped = town->mayorBalance;
        translation.remove(*self.m_unmapped);
    }
}

} // namespace Shared
