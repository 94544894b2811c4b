#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include "database/Convoy.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionContext.h"

namespace Shared {

DbActionShipUpgrade::DbActionShipUpgrade(Database::Ship* ship, std::uint8_t level)
    : m_ship(ship), m_level(level)
{
}

void DbActionShipUpgrade::execute(ActionContext& context)
{
    if (!m_ship) {
        return;
    }
    const std::optional<DbAccess::ShipUpgradeStats> stats =
        DbAccess::shipUpgradeStats(context.rules(), *m_ship, m_level);
    if (!stats) {
        return;
    }
    Database::Ship& ship = *m_ship;
    ship.setValueByte(stats->guns);
    ship.setByteT(m_level);
    ship.setMaximumHitPoints(stats->maximumHull);
    ship.setCapacity(stats->capacity);
    ship.setValueS(static_cast<std::uint16_t>(stats->gunCrew));
    ship.markChanged(Database::Ship::kChangeHitPoints);
    if (Database::Convoy* convoy = ship.convoy()) {
        convoy->recalculate();
    }
}

} // namespace Shared
