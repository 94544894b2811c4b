#include "shared/DbAction/Ship/DbActionShipLayedDown.h"

#include "database/ShipYard.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionShipLayedDown::DbActionShipLayedDown() : Sv2ClAction(kType) {}

DbActionShipLayedDown::DbActionShipLayedDown(Database::ShipYard* yard) : Sv2ClAction(kType), m_yard(yard) {}

DbActionShipLayedDown::~DbActionShipLayedDown() = default;

void DbActionShipLayedDown::execute(ActionContext&)
{
    if (m_yard && !m_yard->orders().empty() && m_yard->orders().front()) {
        m_yard->orders().front()->value = 0;
    }
}

void DbActionShipLayedDown::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_yard.get());
}

void DbActionShipLayedDown::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_yard);
}

} // namespace Shared
