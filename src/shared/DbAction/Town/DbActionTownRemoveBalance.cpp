#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"

#include "database/MayorBalance.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownRemoveBalance::DbActionTownRemoveBalance() : Sv2ClAction(kType) {}

DbActionTownRemoveBalance::DbActionTownRemoveBalance(Database::Town* town)
    : Sv2ClAction(kType), m_town(town), m_unmapped(town != nullptr ? town->mayorBalance : nullptr)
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

void DbActionTownRemoveBalance::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_town.get());
    if (m_unmapped && translation.idOf(*m_unmapped) != 0) {
        translation.remove(*m_unmapped);
    }
}

void DbActionTownRemoveBalance::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    if (m_town && m_town->mayorBalance && translation.idOf(*m_town->mayorBalance) != 0) {
        m_unmapped = m_town->mayorBalance;
        translation.remove(*m_unmapped);
    }
}

} // namespace Shared
