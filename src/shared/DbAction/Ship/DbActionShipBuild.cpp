/*
 * Passes a building order to the shipyard, checking for a free yard building when it executes and
 * not when it is constructed, so an order that finds none by then is dropped.
 */
#include "shared/DbAction/Ship/DbActionShipBuild.h"

namespace Shared {

DbActionShipBuild::DbActionShipBuild(Database::Trader* trader, Database::ShipYard* yard, std::uint32_t materialsCost,
                                     std::uint8_t shipType, std::uint8_t duration)
    : m_trader(trader), m_yard(yard), m_materialsCost(materialsCost), m_shipType(shipType), m_duration(duration)
{
}

void DbActionShipBuild::execute(ActionContext&)
{
    if (!m_trader || !m_yard || !m_yard->hasFreeYardBuilding()) {
        return;
    }
    m_yard->addOrder(m_trader.get(), m_materialsCost, m_shipType, m_duration);
}

} // namespace Shared
