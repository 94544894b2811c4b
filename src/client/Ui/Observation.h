#pragma once
// What the client observes: the player's town and a second (trade) town, the selected convoy and
// a second convoy, a ship and a second ship, a building, a cart train, a sea battle and one ship
// in it. Every change of one of these slots tells the server through the slot's observe request
// (when a send queue is set); the server keeps the objects slot by slot for this player. The
// local player's trader and the town selected on the map are kept here too, without requests.
// Main thread only.

#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

class SendActionQueue;

class Observation {
public:
    static constexpr std::uint8_t kNoPlayerSlot = 255;

    // The queue the observe requests go to; none: the slots change without sending anything.
    void setSendQueue(SendActionQueue* queue) { m_sendQueue = queue; }
    SendActionQueue* sendQueue() const { return m_sendQueue; }

    // The local player's index, written into every request (255: none).
    std::uint8_t localPlayerSlot() const { return m_localPlayerSlot; }
    void setLocalPlayerSlot(std::uint8_t slot) { m_localPlayerSlot = slot; }
    // The local player's trader; none until the server links it.
    Database::Trader* localPlayer() const { return m_localPlayer.get(); }
    void setLocalPlayer(Database::Trader* trader) { m_localPlayer = trader; }
    // The player record's flag byte that the game proxy's state flags follow.
    std::uint8_t localPlayerFlag() const { return m_localPlayerFlag; }
    void setLocalPlayerFlag(std::uint8_t flag) { m_localPlayerFlag = flag; }
    // The town selected on the map.
    Database::Town* mapTown() const { return m_mapTown.get(); }
    void setMapTown(Database::Town* town) { m_mapTown = town; }

    // The observed town; a town that was the trade town stops being it first.
    void observeTown(Database::Town* town);
    // The second observed town, never the observed town itself: observing that one as the trade
    // town stops observing any trade town.
    void observeTradeTown(Database::Town* town);
    // Each changes its slot, and sends its request, only when the object is not already there.
    void observeConvoy(Database::Convoy* convoy);
    void observeSecondConvoy(Database::Convoy* convoy);
    void observeShip(Database::Ship* ship);
    void observeSecondShip(Database::Ship* ship);
    void observeBuilding(Database::Building* building);
    void observeTrek(Database::Trek* trek);
    void observeSeaBattle(Database::SeaBattle* battle);
    void observeSeaBattleShip(Database::SeaBattleShip* ship);

    Database::Town* town() const { return m_town.get(); }
    Database::Town* tradeTown() const { return m_tradeTown.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Convoy* secondConvoy() const { return m_secondConvoy.get(); }
    Database::Ship* ship() const { return m_ship.get(); }
    Database::Ship* secondShip() const { return m_secondShip.get(); }
    Database::Building* building() const { return m_building.get(); }
    Database::Trek* trek() const { return m_trek.get(); }
    Database::SeaBattle* seaBattle() const { return m_seaBattle.get(); }
    Database::SeaBattleShip* seaBattleShip() const { return m_seaBattleShip.get(); }

    // Stops observing, with requests, everything but the trade town and the building; the trader
    // and the map town go without requests.
    void clear();
    // Empties the record without any request (queue none, no player); the building stays.
    void reset();
    // Reset, then every slot goes, the building too.
    void destroy();
    // The frame's end: the change bits of the trader, the towns with their markets and their
    // offices' storage, the convoys with their cargo and the ships go back to zero.
    void clearChangeFlags();

private:
    template <class Request, class... Extra>
    void send(Extra&&... extra);

    SendActionQueue* m_sendQueue = nullptr;
    std::uint8_t m_localPlayerSlot = kNoPlayerSlot;
    Core::RefPtr<Database::Trader> m_localPlayer;
    std::uint8_t m_localPlayerFlag = 0;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Town> m_tradeTown;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Convoy> m_secondConvoy;
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Ship> m_secondShip;
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::SeaBattle> m_seaBattle;
    Core::RefPtr<Database::SeaBattleShip> m_seaBattleShip;
    Core::RefPtr<Database::Town> m_mapTown;
};

} // namespace Client
