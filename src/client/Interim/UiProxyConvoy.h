#pragma once
// Stand-in for the convoy UI proxy until the UI data layer exists: logs each call it receives
// with the records' network ids ("UiProxyConvoy::refreshConvoyRow(12)") and keeps whether it holds
// the list of the local player's ships that lie up without convoy and whether it waits for the
// cargo totals it asked for, which tests set.

#include <cstdint>

namespace Database {
class Convoy;
class Ship;
class Town;
} // namespace Database

namespace Client {

class ClientData;

class UiProxyConvoy {
public:
    // The convoy orders' answers to their questions (logged); they come with the convoy orders.
    void openCreateConvoy();
    void sendToPendingTarget();
    void setPendingTarget(std::int32_t target);
    void answerConvoyDisband();
    // The convoy orders the town-info proxy's clicks give (logged); they come with the convoy
    // orders. The transfer answers whether the ship joined.
    bool transferSelectedShip(Database::Convoy* convoy);
    void sendConvoyToTown(Database::Town* town);
    void sendConvoyToPosition(std::int32_t x, std::int32_t y);
    void openOrganiseWindow();
    // Add (and sort), remove or refill a row of the convoy list.
    void addConvoyRow(Database::Convoy* convoy);
    void removeConvoyRow(Database::Convoy* convoy);
    void refreshConvoyRow(Database::Convoy* convoy);
    // Takes a ship id off the list of ships without convoy.
    void forgetShip(std::uint32_t shipId);
    // Rebuilds the list of the local player's ships that lie up without convoy.
    void rebuildPendingShips();
    // With a ship that now lies up without convoy and is local: rebuilds that list.
    void updatePendingShip(Database::Ship* ship);
    // Sets the town's counter of local presence.
    void recountTownConvoys(Database::Town* town);

    bool keepsPendingShips() const { return m_keepsPendingShips; }
    void setKeepsPendingShips(bool keeps) { m_keepsPendingShips = keeps; }
    // Whether the list waits for the reply with its convoys' cargo totals.
    bool waitsForContent() const { return m_waitsForContent; }
    void setWaitsForContent(bool waits) { m_waitsForContent = waits; }

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // Per frame, with the client time.
    void update(float time) { m_frameTime = time; }
    float lastUpdate() const { return m_frameTime; }
    // The client's shutdown: the lists and the selection go (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    float m_frameTime = 0.0f;
    bool m_keepsPendingShips = false;
    bool m_waitsForContent = false;
};

} // namespace Client
