#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownSovereignAdd::DbActionTownSovereignAdd() : Sv2ClAction(kType) {}

DbActionTownSovereignAdd::DbActionTownSovereignAdd(Database::Town* town, Database::Sovereign* sovereign)
    : Sv2ClAction(kType), m_town(town), m_sovereign(sovereign)
{
}

void DbActionTownSovereignAdd::execute(ActionContext&)
{
    if (m_town && m_sovereign && !m_sovereign->hasTown(m_town.get())) {
        m_sovereign->addTown(m_town.get());
    }
}

void DbActionTownSovereignAdd::write(Translation&, ActionWriter& out) const
{
    out.id(m_town.get());
    out.id(m_sovereign.get());
}

void DbActionTownSovereignAdd::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    in.id(translation, m_sovereign);
}

} // namespace Shared
