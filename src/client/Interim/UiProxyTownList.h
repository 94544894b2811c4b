#pragma once
// Stand-in for the town list proxy until the UI data layer exists: the towns of the UI's town
// list in list order; adding is logged ("UiProxyTownList::addTown(31)", the town by its network
// id).

#include "core/RefPtr.h"
#include "database/Towns/Town.h"

#include <vector>

namespace Client {

class ClientData;

class UiProxyTownList {
public:
    // Appends the town unless the list holds it already.
    void addTown(Database::Town* town);
    // Fills the list's rows anew from the towns (logged "UiProxyTownList::refresh").
    void refresh();

    const std::vector<Core::RefPtr<Database::Town>>& towns() const { return m_towns; }

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // A main state entered or left: no towns (logged "UiProxyTownList::resetGame").
    void resetGame();
    // The client's shutdown: no client and no towns (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    std::vector<Core::RefPtr<Database::Town>> m_towns;
};

} // namespace Client
