/*
 * Restarts a player's statistics at a given step, whose game date sets the calendar's day and
 * month, and empties the day values and histories.
 */
#include "database/Traders/PlayerStatistics.h"

#include "database/World/GameDate.h"

namespace Database {

void PlayerStatistics::reset(std::uint32_t step)
{
    startStep = step;
    GameDate date;
    date.fromStep(step);
    day = date.day();
    month = date.month();
    monthsElapsed = 0;
    samples.clear();
    sums = PlayerSample{};
    sumCount = 0;
    clearDays();
}

void PlayerStatistics::clearDays()
{
    // Taken out before the wipe and put back after it, as word 9 must outlive a reset.
    const std::uint32_t kept = dayValues.words[PlayerDayValues::kUnsaved];
    dayValues = PlayerDayValues{};
    dayValues.words[PlayerDayValues::kUnsaved] = kept;
    for (std::vector<std::uint32_t>& history : histories) {
        history.assign(kHistoryDays, 0);
    }
}

} // namespace Database
