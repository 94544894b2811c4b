/*
 * Decides whether a seat may command a battle ship, and carries out two battle actions: a
 * broadside and a seat's chosen ship. checkShipSelection turns a seat into its client's trader and
 * leaves ownership and conflicts to selectBattleShip. That check only answers and stores nothing.
 * The choice itself is written by ServerActionSeaBattleSendSelectShip into the client record, and
 * that record is what later checks compare against.
 */
#include "server/Battles/SeaBattleRules.h"

#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Ship.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Players/MessageActions.h"

namespace Server {

namespace {

Database::Trader* ownerOf(const Database::SeaBattleShip* ship)
{
    // A battle ship without a real ship has no owner, so selectBattleShip refuses it: the trader
    // it compares with is never null there.
    const Database::Ship* real = ship != nullptr ? ship->ship() : nullptr;
    return real != nullptr ? real->owner() : nullptr;
}

} // namespace

bool DbAccess::checkShipSelection(ServerData& server, Database::SeaBattleShip* ship, std::uint8_t seat)
{
    // The whole table: a seat keeps its slot when an earlier client leaves.
    const ClientList& clients = server.clients();
    if (seat >= clients.slotCount()) {
        return false;
    }
    const ClientRecord* client = clients.at(seat);
    if (client == nullptr || !client->trader) {
        return false;
    }
    return selectBattleShip(server, ship, client->trader.get(), seat);
}

bool DbAccess::selectBattleShip(ServerData& server, Database::SeaBattleShip* ship, Database::Trader* trader,
                                std::uint8_t seat)
{
    if (ship == nullptr || trader == nullptr || ownerOf(ship) != trader) {
        return false;
    }
    // Every slot of the table, the empty ones skipped: counting only the occupied ones would miss
    // the clients behind a slot left empty.
    const ClientList& clients = server.clients();
    for (std::size_t slot = 0; slot < clients.slotCount(); ++slot) {
        const ClientRecord* client = clients.at(static_cast<std::uint8_t>(slot));
        // The requesting seat is passed over, so a player may pick the ship he already commands;
        // only another seat of the same trader can conflict.
        if (client == nullptr || client->trader.get() != trader || slot == seat) {
            continue;
        }
        if (client->battleShip.get() == ship) {
            queueAction(server, new ServerActionMessageSelectionFailed(seat, static_cast<std::uint8_t>(slot)));
            return false;
        }
    }
    return true;
}

// ---- 91: a broadside ----

ServerActionSeaBattleSendShipFire::ServerActionSeaBattleSendShipFire()
    : m_fire(Core::makeRef<Shared::ActionDataSeaBattleShipFire>())
{
}

ServerActionSeaBattleSendShipFire::ServerActionSeaBattleSendShipFire(const Shared::ActionDataSeaBattleShipFire& fire)
    : m_fire(Core::makeRef<Shared::ActionDataSeaBattleShipFire>(fire))
{
}

void ServerActionSeaBattleSendShipFire::execute(Shared::ActionContext&)
{
    Database::SeaBattleShip* ship = m_fire->ship.get();
    if (ship == nullptr) {
        return;
    }
    // The sides are tested separately, so one action can set side 0, side 1 or both.
    if (m_fire->leftFired) {
        ship->setFiring(0, m_fire->leftTarget.get());
    }
    if (m_fire->rightFired) {
        ship->setFiring(1, m_fire->rightTarget.get());
    }
}

// ---- 92: a seat's battle ship ----

void ServerActionSeaBattleSendSelectShip::execute(Shared::ActionContext&)
{
    // Without a server, as on a client, there is no client table to update.
    if (m_server == nullptr) {
        return;
    }
    if (ClientRecord* client = m_server->clients().at(m_seat)) {
        client->battleShip = m_ship;
    }
}

} // namespace Server
