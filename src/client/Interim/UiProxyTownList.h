#pragma once
// Stand-in for the town list proxy until the UI data layer exists: the towns of the UI's town
// list in list order; adding is logged ("UiProxyTownList::addTown(31)", the town by its network
// id).

#include "core/RefPtr.h"
#include "database/Towns/Town.h"

#include <vector>

namespace Client {

class UiProxyTownList {
public:
    // Appends the town unless the list holds it already.
    void addTown(Database::Town* town);
    // Fills the list's rows anew from the towns (logged "UiProxyTownList::refresh").
    void refresh();

    const std::vector<Core::RefPtr<Database::Town>>& towns() const { return m_towns; }

private:
    std::vector<Core::RefPtr<Database::Town>> m_towns;
};

} // namespace Client
