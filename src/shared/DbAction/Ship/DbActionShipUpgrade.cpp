/*
 * Looks up the ship's figures for the wanted level in the context's rules and applies them to the
 * ship. The action carries just ship and level, so the figures come from the rules of whoever
 * executes it.
 */
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include "database/Fleet/Convoy.h"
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
    // Without figures for this ship and level, the ship keeps its old state.
    if (!stats) {
        return;
    }
    Database::Ship& ship = *m_ship;
    ship.applyUpgrade(m_level, stats->guns, stats->maximumHull, stats->capacity,
                      static_cast<std::uint16_t>(stats->gunCrew));
    // Must follow applyUpgrade, so that the convoy is recalculated from the new figures.
    if (Database::Convoy* convoy = ship.convoy()) {
        convoy->recalculate();
    }
}

} // namespace Shared
