/*
 * Counts convoys in the low 15 bits of a town's field while keeping bit 15 intact; increment and
 * decrement both test count first.
 */
#include "client/Action/Receive/TownConvoyCounter.h"

#include "database/Towns/Town.h"

namespace Client {

std::uint16_t TownConvoyCounter::count(const Database::Town& town)
{
    // Masks off bit 15: a field of 0x8003 counts as 3.
    return static_cast<std::uint16_t>(town.playerConvoys & kCountMask);
}

void TownConvoyCounter::increment(Database::Town& town)
{
    // At 0x7FFF one more would carry into bit 15 and change the mark, so the field is left alone.
    if (count(town) < kCountMask) {
        ++town.playerConvoys;
    }
}

bool TownConvoyCounter::decrement(Database::Town& town)
{
    // The masked count is tested, not the whole field: 0x8000 holds no convoys, and taking one
    // would give 0x7FFF, losing the mark and filling the count.
    if (count(town) == 0) {
        return false;
    }
    --town.playerConvoys;
    return true;
}

} // namespace Client
