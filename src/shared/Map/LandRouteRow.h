#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "shared/Map/LandRouteEntry.h"

#include <vector>

namespace Shared {

// The land ways from one town: an entry per destination town index, and the nearest town (and
// nearest open town) for a town that is not a trek town itself.
struct LandRouteRow {
    std::vector<LandRouteEntry> entries;
    Core::RefPtr<Database::Town> nearestTown;
    Core::RefPtr<Database::Town> nearestOpenTown;
};

} // namespace Shared
