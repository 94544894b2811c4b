#pragma once
// Stand-in for the cart-train list proxy until the UI data layer exists: logs each call with the
// records' network ids ("UiProxyTrekList::refreshTrekRow(40)"), and keeps whether it waits for the
// cargo totals it asked for, which tests set.

#include <cstdint>

namespace Database {
class Town;
class Trek;
} // namespace Database

namespace Client {

class ClientData;

class UiProxyTrekList {
public:
    // Disbands the selected cart train (logged); comes with the cart-train list.
    void disbandSelected();
    // Sends the selected cart train to the town, and opens the cart-depot page of the list
    // (logged); they come with the cart-train list.
    void sendTrekToTown(Database::Town* town);
    void openDepotPage();
    void addTrekRow(Database::Trek* trek);
    void removeTrekRow(std::uint32_t trekId);
    void refreshTrekRow(Database::Trek* trek);
    // Selects the cart train (logged); comes with the cart-train list.
    void selectTrek(Database::Trek* trek);

    // Whether the list waits for the reply with its cart trains' cargo totals.
    bool waitsForContent() const { return m_waitsForContent; }
    void setWaitsForContent(bool waits) { m_waitsForContent = waits; }

    // The fleet list opens and closes the cart-train rows (logged).
    void rebuildRows();
    void clearRows();
    // Whether the fleet list shows the cart trains instead of the convoys; tests set it.
    bool showsCarts() const { return m_showsCarts; }
    void setShowsCarts(bool shows) { m_showsCarts = shows; }

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client's shutdown: no client and no rows (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    bool m_waitsForContent = false;
    bool m_showsCarts = false;
};

} // namespace Client
