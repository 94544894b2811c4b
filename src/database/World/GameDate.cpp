/*
 * Converts between step counts and calendar dates by walking the month lengths from January.
 */
#include "database/World/GameDate.h"

namespace Database {

void GameDate::fromStep(std::uint32_t steps)
{
    const std::uint32_t days = steps >> 8;
    const std::uint32_t year = days / kDaysPerYear;
    std::uint32_t dayOfYear = days - year * kDaysPerYear + 1;
    std::uint32_t m = 0;
    // Step 8192 is day 32, so dayOfYear starts at 33; January takes 31 and leaves 2, which is 2
    // February.
    while (dayOfYear > kMonthLengths[m]) {
        dayOfYear -= kMonthLengths[m];
        ++m;
    }
    m_year = static_cast<std::uint16_t>(year);
    m_month = static_cast<std::uint8_t>(m + 1);
    m_day = static_cast<std::uint8_t>(dayOfYear);
}

std::uint32_t GameDate::toStep() const
{
    return stepOf(m_year, m_month, m_day);
}

std::uint32_t GameDate::stepOf(std::uint16_t year, std::uint8_t month, std::uint8_t day)
{
    std::uint32_t total = static_cast<std::uint32_t>(year) * kDaysPerYear;
    for (std::uint32_t m = 1; m < month && m <= 12; ++m) {
        total += kMonthLengths[m - 1];
    }
    // Days count from 1, so the first of a month adds nothing.
    total = total + day - 1;
    return total << 8;
}

} // namespace Database
