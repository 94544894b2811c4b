/*
 * Finds a town's buildings by type in two ways: through the town's own building list, or through
 * the linked chain that starts at the map's special building. Both search from the end towards the
 * front. The map functions share one helper and differ only in the test they pass to it.
 */
#include "shared/DbAccess/TownBuildings.h"

#include "database/TownMap/Building.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/Town.h"

#include <vector>

namespace Shared::DbAccess {

namespace {

// The map's buildings that pass the test, from the last of its chain to the first.
template <class Test>
Database::Building* pickFromLast(const Database::TownMapContents& map, std::uint32_t random, Test test)
{
    std::vector<Database::Building*> found;
    Database::Building* last = map.specialBuilding();
    // The chain is entered at its head, so its end has to be found first.
    while (last != nullptr && last->chainNext) {
        last = last->chainNext.get();
    }
    for (Database::Building* b = last; b != nullptr; b = b->chainPrev.get()) {
        if (test(*b)) {
            found.push_back(b);
        }
    }
    // With three matches, random 7 gives index 1, the second match from the end. The empty check
    // also keeps the modulo from dividing by zero.
    return found.empty() ? nullptr : found[random % found.size()];
}

} // namespace

Database::Building* lastBuildingOfType(const Database::Town& town, std::uint8_t type)
{
    for (auto it = town.buildings.rbegin(); it != town.buildings.rend(); ++it) {
        if (*it && (*it)->type == type) {
            return it->get();
        }
    }
    return nullptr;
}

Database::Building* pickBuildingOfType(const Database::TownMapContents& map, std::uint8_t type, std::uint32_t random)
{
    return pickFromLast(map, random, [type](const Database::Building& b) { return b.type == type; });
}

Database::Building* pickTraderHousing(const Database::TownMapContents& map, std::uint32_t random)
{
    return pickFromLast(map, random, [](const Database::Building& b) {
        // The upgrade level is the building's state byte.
        return b.type == Database::BuildingType::kTraderHousing && b.state() >= 1 && b.state() <= 3;
    });
}

} // namespace Shared::DbAccess
