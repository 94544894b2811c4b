#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionHideoutBlockade::DbActionHideoutBlockade() : Sv2ClAction(kType) {}

DbActionHideoutBlockade::DbActionHideoutBlockade(Database::Hideout* location, Database::Convoy* convoy)
    : Sv2ClAction(kType)
{
    if (location != nullptr && !location->isTown()) {
        m_location = location;
        m_convoy = convoy;
    }
}

void DbActionHideoutBlockade::execute(ActionContext&)
{
    if (!m_location || m_location->isTown() || !m_location->dataPart) {
        return;
    }
    m_location->dataPart->blockade = m_convoy;
}

void DbActionHideoutBlockade::write(Translation&, ActionWriter& out) const
{
    out.id(m_location.get());
    out.id(m_convoy.get());
}

void DbActionHideoutBlockade::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_location);
    in.id(translation, m_convoy);
}

} // namespace Shared
