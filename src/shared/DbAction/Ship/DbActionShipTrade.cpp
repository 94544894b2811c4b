/*
 * Moves a ship between a yard's offer and a convoy or a town's laid-up list. One of the two
 * setters fills the action, and execute then sells or buys by the flag they leave. Without a ship
 * or a yard, execute changes nothing.
 */
#include "shared/DbAction/Ship/DbActionShipTrade.h"

#include "database/Towns/Town.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

void DbActionShipTrade::setSale(Database::ShipYard* yard, Database::Ship* ship)
{
    // The first call that brings a ship wins, for both setters: once m_ship is set, a later one
    // leaves the action as it is.
    if (m_ship || ship == nullptr) {
        return;
    }
    m_ship = ship;
    m_yard = yard;
    m_trader = ship->owner();
    m_convoy = ship->convoy();
    m_sale = true;
}

void DbActionShipTrade::setPurchase(Database::Ship* ship, Database::ShipYard* yard, Database::Trader* buyer,
                                    Database::Convoy* convoy)
{
    if (m_ship || ship == nullptr) {
        return;
    }
    m_ship = ship;
    m_yard = yard;
    m_trader = buyer;
    m_convoy = convoy;
    m_sale = false;
}

void DbActionShipTrade::execute(ActionContext&)
{
    if (!m_ship || !m_yard) {
        return;
    }
    if (m_sale) {
        sell();
    } else {
        buy();
    }
}

void DbActionShipTrade::sell()
{
    Database::Ship& ship = *m_ship;
    if (ship.convoy() != nullptr) {
        ShipPlaces::leaveConvoyList(ship);
    } else {
        ShipPlaces::leaveLaidUpList(ship);
    }
    m_yard->addShip(&ship);
}

void DbActionShipTrade::buy()
{
    Database::Ship& ship = *m_ship;
    m_yard->removeShip(&ship);
    // The convoy's owner becomes the ship's owner, so m_trader counts only for a ship bought
    // without a convoy.
    if (m_convoy) {
        m_convoy->addShip(&ship);
        ship.setConvoy(m_convoy.get());
        ship.setOwner(m_convoy->owner());
        return;
    }
    ship.setOwner(m_trader.get());
    if (Database::Town* town = m_yard->town()) {
        ShipPlaces::layUp(ship, *town);
    }
}

} // namespace Shared
