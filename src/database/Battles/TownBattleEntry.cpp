/*
 * Fills and empties the ram's entries; set and reset leave last as it was, and only drop returns
 * it to 0.
 */
#include "database/Battles/TownBattleEntry.h"

namespace Database {

void TownBattleEntry::set(Dataset* held, std::int16_t heldIndex, float heldValue)
{
    record = held;
    value = heldValue;
    time = 0;
    index = heldIndex;
}

void TownBattleEntry::reset()
{
    record.reset();
    value = 0.0f;
    time = kNoTime;
    index = kNoIndex;
}

void TownBattleEntry::drop()
{
    record.reset();
    index = kNoIndex;
    last = 0;
}

} // namespace Database
