/*
 * Adds the server's work to the shared ship actions: messages to the clients, the start values of
 * a new shipyard, and the upkeep of convoys that lose ships. The after functions need only the
 * finished action's result. Destroying and transferring override execute instead, because they
 * must note which convoy a ship belongs to before the shared action changes it, and then bring
 * that convoy up to date.
 */
#include "server/Fleet/ShipSendActions.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/World/EventRules.h"

#include <algorithm>
#include <memory>

namespace Server {

namespace {

// A convoy in this activity state keeps the work its ships do in port.
constexpr std::uint32_t kRepairOrdered = 1;

} // namespace

// ---- Create ship, ship trade ----

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionCreateShip>& action)
{
    // An action that ends without a ship is not announced.
    if (Database::Ship* ship = action.ship()) {
        post(action.server(), new ObjectMessage<Database::Ship>(MessageCode::ShipCreated, ship));
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionShipTrade>& action)
{
    if (Database::Ship* ship = action.ship()) {
        post(action.server(), new ObjectMessage<Database::Ship>(MessageCode::ShipTraded, ship));
    }
}

// ---- A town's shipyard ----

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>& action)
{
    Database::Town* town = action.town();
    Database::ShipYard* yard = action.yard();
    if (town == nullptr || yard == nullptr) {
        return;
    }
    ServerData& server = action.server();
    if (yard->buildClock() != 0) {
        yard->setBuildClock(0);
    }
    // Both values come from the server's rules for this town, so they are filled in once the yard
    // exists.
    yard->setShortA(DbAccess::researchedShipTypes(server.context(), *town));
    yard->setShortB(DbAccess::buildableShipTypes(server.context(), *town));
}

// ---- Destroy ships ----

ServerActionSendShipDestroy::ServerActionSendShipDestroy(ServerData& server, Database::Ship* ship)
    : ServerActionDbUpdate(server, ship)
{
}

void ServerActionSendShipDestroy::execute(Shared::ActionContext& context)
{
    // The convoys that lose a fighting ship, noted before the ships leave them.
    std::vector<Core::RefPtr<Database::Convoy>> losing;
    for (const auto& ship : ships()) {
        Database::Convoy* convoy = ship ? ship->convoy() : nullptr;
        // Only ships with the flag set count towards the fighting flag. Each convoy is noted once:
        // two such ships of one convoy give a single entry and a single update.
        if (convoy != nullptr && ship->flag() &&
            std::none_of(losing.begin(), losing.end(), [convoy](const auto& c) { return c.get() == convoy; })) {
            losing.emplace_back(convoy);
        }
    }
    // The references in losing keep the convoys alive through this call, even if one gives up its
    // last ship.
    ServerActionDbUpdate::execute(context);
    for (const auto& convoy : losing) {
        DbAccess::updateFightingFlag(*convoy);
    }
}

// ---- Transfer ship ----

ServerActionSendShipTransfer::ServerActionSendShipTransfer(ServerData& server, Database::Ship* ship,
                                                           Database::Convoy* convoy)
    : ServerActionDbUpdate(server, ship, convoy), m_ship(ship)
{
}

ServerActionSendShipTransfer::ServerActionSendShipTransfer(ServerData& server, Database::Ship* ship,
                                                           Database::Hideout* location)
    : ServerActionDbUpdate(server, ship, location), m_ship(ship)
{
}

void ServerActionSendShipTransfer::execute(Shared::ActionContext& context)
{
    // Without a ship not even the shared action runs.
    if (!m_ship) {
        return;
    }
    Database::Ship& ship = *m_ship;
    // Noted only for a flagged ship, as the departure of any other leaves the fighting flag as it
    // is.
    const Core::RefPtr<Database::Convoy> left = ship.flag() ? ship.convoy() : nullptr;
    ServerActionDbUpdate::execute(context);
    // A transfer that left the ship in the same convoy needs no update. Otherwise the flag is
    // settled from the ships that remain, and then the crew is spread over them.
    if (left && left.get() != ship.convoy()) {
        DbAccess::updateFightingFlag(*left);
        DbAccess::distributeCrew(*left);
    }
    // A nonzero valueQ means work in progress. It ends when the ship joins a convoy whose mode is
    // not kRepairOrdered, and is looked at again at once in a town; in a hideout that is no town
    // the value stays untouched.
    if (ship.valueQ() != 0) {
        ServerData& server = this->server();
        if (Database::Convoy* convoy = ship.convoy()) {
            if (convoy->mode() != kRepairOrdered) {
                ship.setValueQ(0);
            }
        } else if (Database::Hideout* location = ship.layUpLocation(); location != nullptr && location->isTown()) {
            // A ship left in a town goes on with its work there.
            insertEventIn<LogicEvent<Database::Ship, kShipConstruction>>(server, 0, &ship);
        }
    }
    // Posted last, so the message follows the changes to convoy, crew and work.
    post(server(), new ObjectMessage<Database::Ship>(MessageCode::ShipTransferred, &ship));
}

} // namespace Server
