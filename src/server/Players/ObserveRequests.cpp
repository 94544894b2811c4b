#include "server/Players/ObserveRequests.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Politics/ReputationRules.h"

#include <cstdint>

namespace Server {

namespace {

// The seat a request changes: the sender's own, when somebody holds it.
ClientRecord* seatOf(const ClientList& clients, const ServerRequest& request, std::uint8_t named)
{
    return clients.at(request.actingSlot(clients, named));
}

// Whether the trader has a convoy in the battle, on either side.
bool takesPart(const Database::SeaBattle& battle, const Database::Trader* trader)
{
    if (trader == nullptr) {
        return false;
    }
    for (const Database::Convoy* party : {battle.firstParty(), battle.secondParty()}) {
        if (party != nullptr && party->owner() == trader) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- 73: a town ----

void ServerActionObserveTown::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    const std::size_t slot = m_payload.slot & 1u;
    client->towns[slot] = m_payload.town;
    if (slot == 0 && m_payload.town && client->trader) {
        DbAccess::offerTownMissions(server, *m_payload.town, *client->trader);
        post(server, new ObjectMessage<Database::Trader>(MessageCode::TraderOpenedTown, client->trader.get(),
                                                         static_cast<std::int32_t>(m_payload.town->id())));
    }
}

// ---- 74: a convoy ----

void ServerActionObserveConvoy::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    const std::size_t slot = m_payload.slot & 1u;
    client->convoys[slot] = m_payload.convoy;
    // A seat without a trader has nobody for the mission logics to hear about.
    if (slot == 0 && client->trader) {
        const std::int32_t value = m_payload.convoy ? static_cast<std::int32_t>(m_payload.convoy->id()) : kNoConvoy;
        post(server, new ObjectMessage<Database::Trader>(MessageCode::TraderOpenedConvoy, client->trader.get(), value));
    }
}

// ---- 75: a ship ----

void ServerActionObserveShip::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat)) {
        client->ships[m_payload.slot & 1u] = m_payload.ship;
    }
}

// ---- 76: a building ----

void ServerActionObserveBuilding::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat)) {
        client->building = m_payload.building;
    }
}

// ---- 77: a cart train ----

void ServerActionObserveTrek::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat)) {
        client->trek = m_payload.train;
    }
}

// ---- 78: a sea battle ----

void ServerActionObserveSeaBattle::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    // A seat watches only a battle its trader fights in, whose speed its vote then decides with.
    if (m_payload.battle && !takesPart(*m_payload.battle, client->trader.get())) {
        return;
    }
    if (client->joinSeaBattle(m_payload.battle.get())) {
        server.clients().announce(actingSlot(server.clients(), m_payload.seat));
    }
}

// ---- 79: a sea battle's ship ----

void ServerActionObserveSeaBattleShip::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    ClientRecord* client = seatOf(server.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    if (!m_payload.ship) {
        client->battleShip.reset();
        return;
    }
    if (client->battleShip.get() == m_payload.ship.get()) {
        return;
    }
    if (client->battleShip) {
        // The battle's own steering takes the ship over again; a sinking ship stays unsteered.
        client->battleShip->setAutoSteering(true);
    }
    client->battleShip = m_payload.ship;
}

} // namespace Server
