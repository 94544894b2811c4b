#include "shared/DbAction/Ship/DbActionShipCompleted.h"

#include "database/ShipYard.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionShipCompleted::DbActionShipCompleted() : Sv2ClAction(kType) {}

DbActionShipCompleted::DbActionShipCompleted(Database::ShipYard* yard) : Sv2ClAction(kType), m_yard(yard) {}

DbActionShipCompleted::~DbActionShipCompleted() = default;

void DbActionShipCompleted::execute(ActionContext&)
{
    if (m_yard) {
        m_yard->popOrder();
    }
}

void DbActionShipCompleted::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_yard.get());
}

void DbActionShipCompleted::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_yard);
}

} // namespace Shared
