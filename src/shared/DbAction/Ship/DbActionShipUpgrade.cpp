#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include "database/Convoy.h"
#include "database/Ship.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionShipUpgrade::DbActionShipUpgrade() : Sv2ClAction(kType) {}

DbActionShipUpgrade::DbActionShipUpgrade(Database::Ship* ship, std::uint8_t level)
    : Sv2ClAction(kType), m_ship(ship), m_level(level)
{
}

DbActionShipUpgrade::~DbActionShipUpgrade() = default;

void DbActionShipUpgrade::execute(ActionContext&)
{
    if (!m_ship) {
        return;
    }
    const std::optional<DbAccess::ShipUpgradeStats> stats = DbAccess::shipUpgradeStats(*m_ship, m_level);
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

void DbActionShipUpgrade::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_ship.get());
    out.u8(m_level);
}

void DbActionShipUpgrade::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_ship);
    m_level = in.u8();
}

} // namespace Shared
