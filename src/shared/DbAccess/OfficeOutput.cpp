/*
 * Caps an office's workers by the places in its finished businesses, counted afresh from the
 * building list on each call.
 */
#include "shared/DbAccess/OfficeOutput.h"

#include "shared/Data/Files/TradeSystemData.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>

namespace Shared::DbAccess {

std::uint64_t activeBusinesses(const Database::Office& office, std::uint8_t good)
{
    std::uint64_t count = 0;
    for (const auto& building : office.buildings) {
        if (building && building->type == good && TownValues::finished(*building)) {
            ++count;
        }
    }
    return count;
}

std::uint64_t buildingOutput(const TradeSystemData& trade, const Database::Office& office, std::uint8_t good,
                             std::uint64_t workers)
{
    // This must come before the table lookup, which has no entry for such a number.
    if (good >= Database::kGoodCount) {
        return 0;
    }
    // With 3 finished businesses of 10 places, 45 workers give 30 and 12 give 12.
    return std::min(workers, activeBusinesses(office, good) * trade.workersPerBuilding[good]);
}

} // namespace Shared::DbAccess
