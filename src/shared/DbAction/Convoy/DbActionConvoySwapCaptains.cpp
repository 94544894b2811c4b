#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"

#include "database/Captain.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoySwapCaptains::DbActionConvoySwapCaptains() : Sv2ClAction(kType) {}

DbActionConvoySwapCaptains::DbActionConvoySwapCaptains(Database::Convoy* first, Database::Convoy* second)
    : Sv2ClAction(kType), m_first(first), m_second(second)
{
}

// id Convoy; id Convoy
void DbActionConvoySwapCaptains::write(Translation&, ActionWriter& out) const
{
    out.id(m_first.get());
    out.id(m_second.get());
}

void DbActionConvoySwapCaptains::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_first);
    in.id(translation, m_second);
}

void DbActionConvoySwapCaptains::execute(ActionContext&)
{
    if (!m_first || !m_second) {
        return;
    }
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
