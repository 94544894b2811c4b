/*
 * Averages daily samples into four slots a month for each period, with the world's figures kept in
 * the last element of the periods. After reset has sized the periods and set the calendar, each
 * addWorldSample call stands for one day: it adds to the running sums, rewrites the averages of
 * the current slot and moves the calendar on. Without periods that call does nothing.
 */
#include "database/Statistics.h"

#include "database/GameDate.h"

namespace Database {

namespace {

constexpr std::size_t kGoodCount = 20;
constexpr std::uint8_t kMonthsPerYear = 12;

} // namespace

void Statistics::reset(std::uint32_t periodCount, std::uint32_t step)
{
    // One more than asked for: the last element is the world's.
    periods.resize(static_cast<std::size_t>(periodCount) + 1);
    startStep = step;
    monthsElapsed = 0;
    GameDate date;
    date.fromStep(step);
    day = date.day();
    month = date.month();
}

void Statistics::ensurePeriods(std::uint32_t periodCount)
{
    // Only ever grows; a smaller count changes nothing.
    if (periods.size() < static_cast<std::size_t>(periodCount) + 1) {
        periods.resize(static_cast<std::size_t>(periodCount) + 1);
    }
}

// Needs a month from 1 to 12, which addWorldSample makes sure of before it calls this.
std::uint32_t Statistics::monthLength() const { return GameDate::kMonthLengths[month - 1]; }

// Rewrites the slot from the sums so far. The count must not be zero, so callers raise it first.
void Statistics::storeAverages(StatisticsPeriod& period, std::size_t slot)
{
    if (period.samples.size() < slot + 1) {
        period.samples.resize(slot + 1);
    }
    const StatisticsSums& sums = period.sums;
    StatisticsSample& entry = period.samples[slot];
    entry.value = sums.sum / sums.count;
    entry.byte = static_cast<std::uint8_t>(sums.byteSum / sums.count);
    for (std::size_t g = 0; g < kGoodCount; ++g) {
        entry.goods[g] = static_cast<std::uint8_t>(sums.goodSums[g] / sums.count);
    }
}

void Statistics::addWorldSample(std::span<const WorldSample> samples)
{
    if (periods.empty()) {
        return;
    }
    if (month < 1 || month > kMonthsPerYear) {
        month = 1; // a calendar out of range (damaged data) starts again in January
    }
    if (monthsElapsed > kMaxMonthsElapsed) {
        return; // damaged data: no slot for it
    }
    // Splits the month into quarters 0 to 3. With 30 days, day 8 gives 28 / 30 = 0, day 9 gives 32
    // / 30 = 1 and day 30 gives 116 / 30 = 3; in the third month (2 elapsed) day 9 lands in slot 1
    // + 8 = 9.
    const int quarter = (static_cast<int>(day) * 4 - 4) / static_cast<int>(monthLength());
    const std::size_t slot = static_cast<std::uint32_t>(quarter) + std::size_t{monthsElapsed} * 4;

    StatisticsPeriod& world = periods.back();
    // The world's slot is written on each counted day, so a slot it lacks marks a new quarter, and
    // all sums start again from zero.
    if (slot >= world.samples.size()) {
        for (StatisticsPeriod& period : periods) {
            period.sums = StatisticsSums{};
        }
    }

    StatisticsSums totals;
    for (const WorldSample& sample : samples) {
        const StatisticsSample& figures = sample.figures;
        // A sample with an unknown period is left out here but still counts in the world's totals.
        if (sample.period < periods.size()) {
            StatisticsPeriod& period = periods[sample.period];
            period.sums.sum += figures.value;
            period.sums.byteSum += figures.byte;
            for (std::size_t g = 0; g < kGoodCount; ++g) {
                period.sums.goodSums[g] += figures.goods[g];
            }
            ++period.sums.count;
            storeAverages(period, slot);
        }
        totals.sum += figures.value;
        totals.byteSum += figures.byte;
        for (std::size_t g = 0; g < kGoodCount; ++g) {
            totals.goodSums[g] += figures.goods[g];
        }
    }

    // The world takes the sum of the values and the mean of the rest; no samples add nothing.
    const auto n = static_cast<std::uint32_t>(samples.size());
    // Two samples with values 100 and 300 and bytes 10 and 20 add 400 to the world's value and 15
    // to its byte sum.
    world.sums.sum += totals.sum;
    if (n != 0) {
        world.sums.byteSum += totals.byteSum / n;
        for (std::size_t g = 0; g < kGoodCount; ++g) {
            world.sums.goodSums[g] += totals.goodSums[g] / n;
        }
    }
    // Raised once a day, not once a sample, so the world's value is the mean of the daily totals.
    ++world.sums.count;
    storeAverages(world, slot);

    // The calendar moves last, since the slot above was worked out from the day being recorded.
    if (day == monthLength()) {
        ++monthsElapsed;
        day = 1;
        month = month == kMonthsPerYear ? 1 : static_cast<std::uint8_t>(month + 1);
    } else {
        ++day;
    }
}

// Widens the list to its full size while keeping the world last: of 3 periods, the one at index 2
// moves to the new end.
void Statistics::normalise()
{
    if (periods.empty() || periods.size() >= kNormalisedPeriods - 1) {
        return;
    }
    StatisticsPeriod world = std::move(periods.back());
    // The world's old place becomes an ordinary period and must start empty.
    periods.back() = StatisticsPeriod{};
    periods.resize(kNormalisedPeriods);
    periods.back() = std::move(world);
}

} // namespace Database
