#pragma once
// Stand-in for the client's observation until the UI data layer exists: the local player and
// the objects the player observes and selects. Observing logs the request it stands for
// ("Observation::observeConvoy(12)" with the record's network id, "none" to stop observing).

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

    // The queue the observe requests go to.
    void setSendQueue(SendActionQueue* queue) { m_sendQueue = queue; }
    SendActionQueue* sendQueue() const { return m_sendQueue; }

    std::uint8_t localPlayerSlot() const { return m_localPlayerSlot; }
    void setLocalPlayerSlot(std::uint8_t slot) { m_localPlayerSlot = slot; }
    // The local player's trader; none until the server links it.
    Database::Trader* localPlayer() const { return m_localPlayer.get(); }
    void setLocalPlayer(Database::Trader* trader) { m_localPlayer = trader; }
    // The player record's flag byte that the game proxy's state flags follow.
    std::uint8_t localPlayerFlag() const { return m_localPlayerFlag; }
    void setLocalPlayerFlag(std::uint8_t flag) { m_localPlayerFlag = flag; }

    // Each observes the object (none: stops observing the current one) and keeps it.
    void observeTown(Database::Town* town);
    void observeConvoy(Database::Convoy* convoy);
    void observeShip(Database::Ship* ship);
    void observeTrek(Database::Trek* trek);
    void observeBattle(Database::SeaBattle* battle);
    void observeBattleShip(Database::SeaBattleShip* ship);

    Database::Town* town() const { return m_town.get(); }
    Database::Town* tradeTown() const { return m_tradeTown.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Convoy* secondConvoy() const { return m_secondConvoy.get(); }
    Database::Ship* ship() const { return m_ship.get(); }
    Database::Ship* secondShip() const { return m_secondShip.get(); }
    Database::Building* building() const { return m_building.get(); }
    Database::Trek* trek() const { return m_trek.get(); }
    Database::SeaBattle* battle() const { return m_battle.get(); }
    Database::SeaBattleShip* battleShip() const { return m_battleShip.get(); }
    // The town selected on the map.
    Database::Town* mapTown() const { return m_mapTown.get(); }

    void setTradeTown(Database::Town* town) { m_tradeTown = town; }
    void setSecondConvoy(Database::Convoy* convoy) { m_secondConvoy = convoy; }
    void setSecondShip(Database::Ship* ship) { m_secondShip = ship; }
    void setBuilding(Database::Building* building) { m_building = building; }
    void setMapTown(Database::Town* town) { m_mapTown = town; }

    // Lets every observed and selected object and the local player go; the slot stays.
    void clear();
    // The marks of one frame.
    void clearFrameMarks();

private:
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
    Core::RefPtr<Database::SeaBattle> m_battle;
    Core::RefPtr<Database::SeaBattleShip> m_battleShip;
    Core::RefPtr<Database::Town> m_mapTown;
};

} // namespace Client
