#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownCreateShipYard::DbActionTownCreateShipYard() : Sv2ClAction(kType) {}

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

void DbActionTownCreateShipYard::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_town.get());
    if (!m_town) {
        return;
    }
    if (m_yard) {
        out.created(translation, *m_yard);
    } else {
        out.u32(0);
    }
}

void DbActionTownCreateShipYard::read(Translation& translation, ActionReader& in)
{
    if (in.refWithId(translation, m_town) == 0) {
        return;
    }
    in.createdOrNone(translation, m_yard);
}

} // namespace Shared
