/*
 * Records in a client's seat what that client is looking at. Each request first resolves the seat
 * through seatOf and changes nothing when it is empty; otherwise it stores its record there, and a
 * null record clears the entry. Opening a town or convoy in slot 0 also posts a message carrying
 * the seat's trader, while a sea battle may have the seat announced to the clients. Changing the
 * battle ship hands the previous one back to automatic steering.
 */
#include "server/ObserveRequests.h"

#include "database/Battles/SeaBattleShip.h"
#include "database/TownMap/Building.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "server/ClientList.h"
#include "server/ReputationRules.h"
#include "server/ServerData.h"
#include "server/ServerMessages.h"

#include <cstdint>

namespace Server {

namespace {

// The seat a request changes: the sender's own, when somebody holds it.
ClientRecord* seatOf(const ServerRequest& request, std::uint8_t named)
{
    ServerData* server = request.server();
    // actingSlot decides which seat counts, so the seat number named in the request is only a
    // proposal and must not be used as an index directly.
    return server != nullptr ? server->clients().at(request.actingSlot(named)) : nullptr;
}

} // namespace

// ---- 73: a town ----

ServerActionObserveTown::ServerActionObserveTown() = default;
ServerActionObserveTown::ServerActionObserveTown(std::uint8_t seat, std::uint8_t slot, Database::Town* town)
    : m_seat(seat), m_slot(slot), m_town(town)
{
}
ServerActionObserveTown::~ServerActionObserveTown() = default;

void ServerActionObserveTown::execute(Shared::ActionContext&)
{
    ClientRecord* client = seatOf(*this, m_seat);
    if (client == nullptr) {
        return;
    }
    // Masking keeps the index within the two entries whatever the client sends: 0 and 2 give slot
    // 0, 1 and 5 give slot 1.
    const std::size_t slot = m_slot & 1u;
    client->towns[slot] = m_town;
    // Closing the town or changing the partner town stops here; only a town opened by a seat with
    // a trader brings offers and the message.
    if (slot == 0 && m_town && client->trader) {
        DbAccess::offerTownMissions(*server(), *m_town, *client->trader);
        post(*server(), new ObjectMessage<Database::Trader>(MessageCode::TraderOpenedTown, client->trader.get(),
                                                           static_cast<std::int32_t>(m_town->id())));
    }
}

// ---- 74: a convoy ----

ServerActionObserveConvoy::ServerActionObserveConvoy() = default;
ServerActionObserveConvoy::ServerActionObserveConvoy(std::uint8_t seat, std::uint8_t slot, Database::Convoy* convoy)
    : m_seat(seat), m_slot(slot), m_convoy(convoy)
{
}
ServerActionObserveConvoy::~ServerActionObserveConvoy() = default;

void ServerActionObserveConvoy::execute(Shared::ActionContext&)
{
    ClientRecord* client = seatOf(*this, m_seat);
    if (client == nullptr) {
        return;
    }
    const std::size_t slot = m_slot & 1u;
    client->convoys[slot] = m_convoy;
    // A seat without a trader has nobody for the mission logics to hear about.
    if (slot == 0 && client->trader) {
        // Unlike a town, a closed convoy is reported too, with -1 in place of an id.
        const std::int32_t value = m_convoy ? static_cast<std::int32_t>(m_convoy->id()) : kNoConvoy;
        post(*server(), new ObjectMessage<Database::Trader>(MessageCode::TraderOpenedConvoy, client->trader.get(), value));
    }
}

// ---- 75: a ship ----

ServerActionObserveShip::ServerActionObserveShip() = default;
ServerActionObserveShip::ServerActionObserveShip(std::uint8_t seat, std::uint8_t slot, Database::Ship* ship)
    : m_seat(seat), m_slot(slot), m_ship(ship)
{
}
ServerActionObserveShip::~ServerActionObserveShip() = default;

void ServerActionObserveShip::execute(Shared::ActionContext&)
{
    if (ClientRecord* client = seatOf(*this, m_seat)) {
        // Both ship slots are treated alike and no message is posted for either.
        client->ships[m_slot & 1u] = m_ship;
    }
}

// ---- 76: a building ----

ServerActionObserveBuilding::ServerActionObserveBuilding() = default;
ServerActionObserveBuilding::ServerActionObserveBuilding(std::uint8_t seat, Database::Building* building)
    : m_seat(seat), m_building(building)
{
}
ServerActionObserveBuilding::~ServerActionObserveBuilding() = default;

void ServerActionObserveBuilding::execute(Shared::ActionContext&)
{
    if (ClientRecord* client = seatOf(*this, m_seat)) {
        client->building = m_building;
    }
}

// ---- 77: a cart train ----

ServerActionObserveTrek::ServerActionObserveTrek() = default;
ServerActionObserveTrek::ServerActionObserveTrek(std::uint8_t seat, Database::Trek* trek) : m_seat(seat), m_trek(trek)
{
}
ServerActionObserveTrek::~ServerActionObserveTrek() = default;

void ServerActionObserveTrek::execute(Shared::ActionContext&)
{
    if (ClientRecord* client = seatOf(*this, m_seat)) {
        client->trek = m_trek;
    }
}

// ---- 78: a sea battle ----

ServerActionObserveSeaBattle::ServerActionObserveSeaBattle() = default;
ServerActionObserveSeaBattle::ServerActionObserveSeaBattle(std::uint8_t seat, Database::SeaBattle* battle)
    : m_seat(seat), m_battle(battle)
{
}
ServerActionObserveSeaBattle::~ServerActionObserveSeaBattle() = default;

void ServerActionObserveSeaBattle::execute(Shared::ActionContext&)
{
    ClientRecord* client = seatOf(*this, m_seat);
    if (client == nullptr) {
        return;
    }
    // The seat itself stores the battle and answers whether the others need to hear of it, so a
    // change that it does not report stays unannounced.
    if (client->joinSeaBattle(m_battle.get())) {
        server()->clients().announce(actingSlot(m_seat));
    }
}

// ---- 79: a sea battle's ship ----

ServerActionObserveSeaBattleShip::ServerActionObserveSeaBattleShip() = default;
ServerActionObserveSeaBattleShip::ServerActionObserveSeaBattleShip(std::uint8_t seat, Database::SeaBattleShip* ship)
    : m_seat(seat), m_ship(ship)
{
}
ServerActionObserveSeaBattleShip::~ServerActionObserveSeaBattleShip() = default;

void ServerActionObserveSeaBattleShip::execute(Shared::ActionContext&)
{
    ClientRecord* client = seatOf(*this, m_seat);
    if (client == nullptr) {
        return;
    }
    if (!m_ship) {
        client->battleShip.reset();
        return;
    }
    // Asking again for the same ship must end here, or the step below would switch on automatic
    // steering for the ship still being looked at.
    if (client->battleShip.get() == m_ship.get()) {
        return;
    }
    if (client->battleShip) {
        // The battle's own steering takes the ship over again; a sinking ship stays unsteered.
        client->battleShip->setAutoSteering(true);
    }
    // The new ship is stored last, because the assignment replaces the only reference this method
    // has to the previous one.
    client->battleShip = m_ship;
}

} // namespace Server
