#include "shared/DbAction/Town/DbActionTownCreateBalance.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownCreateBalance::DbActionTownCreateBalance() : Sv2ClAction(kType) {}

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

void DbActionTownCreateBalance::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_town.get());
    if (m_balance) {
        out.created(translation, *m_balance);
    } else {
        out.u32(0);
    }
    out.u8(m_period);
}

void DbActionTownCreateBalance::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    in.createdOrNone(translation, m_balance);
    m_period = in.u8();
}

} // namespace Shared
