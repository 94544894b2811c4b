/*
 * Averages daily samples into four slots a month, for towns, the world and single players. Each
 * daily call works out the slot from the calendar, restarts the sums when that slot has no entry
 * yet, adds the day, rewrites the slot's average and then advances the calendar. A slot therefore
 * holds a running average from its first day on. The last period stands for the world and also
 * tells when a new slot begins for all periods, so it has to be stored on every sampled day.
 * Players follow the same scheme on a calendar of their own.
 */
#include "database/Towns/Statistics.h"

#include "database/GameNumbers.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/World/GameDate.h"

#include <limits>

namespace Database {

namespace {

constexpr std::uint8_t kMonthsPerYear = 12;

// The day-value word that goes to the front of each daily history: words 0 to 8.
constexpr std::array<std::size_t, PlayerStatistics::kHistoryCount> kHistoryWords = {7, 0, 2, 8, 1, 3, 4, 5, 6};

} // namespace

void Statistics::reset(std::uint32_t periodCount, std::uint32_t step)
{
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
    if (periods.size() < static_cast<std::size_t>(periodCount) + 1) {
        periods.resize(static_cast<std::size_t>(periodCount) + 1);
    }
}

// Months count from 1, so the month must be within 1..12 here; addWorldSample repairs it before
// the first call.
std::uint32_t Statistics::monthLength() const { return GameDate::kMonthLengths[month - 1]; }

// Needs a count above 0, which both calls ensure by counting the day first. Division drops the
// fraction: a sum of 7 over 2 days stores 3. Slots skipped on the way to this one are filled with
// zeros.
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
    // Splits the month by day: with 30 days, days 1 to 8 give 0, 9 to 15 give 1, 16 to 23 give 2
    // and 24 to 30 give 3. Day 9 after two elapsed months lands in slot 1 + 2 * 4 = 9. Signed
    // arithmetic turns a day of 0 into -4 / 30 = 0 instead of a huge quarter.
    const int quarter = (static_cast<int>(day) * 4 - 4) / static_cast<int>(monthLength());
    const std::size_t slot = static_cast<std::uint32_t>(quarter) + std::size_t{monthsElapsed} * 4;

    StatisticsPeriod& world = periods.back();
    // The first call of a quarter finds no world entry for it, and every period restarts together,
    // including those without a sample today.
    if (slot >= world.samples.size()) {
        for (StatisticsPeriod& period : periods) {
            period.sums = StatisticsSums{};
        }
    }

    StatisticsSums totals;
    for (const WorldSample& sample : samples) {
        const StatisticsSample& figures = sample.figures;
        // A sample for a period that does not exist is left out of the town figures but still
        // counts towards the world's totals below.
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
    // Two towns with values 100 and 300 and bytes 10 and 20 add 400 and 15 for the day.
    world.sums.sum += totals.sum;
    if (n != 0) {
        world.sums.byteSum += totals.byteSum / n;
        for (std::size_t g = 0; g < kGoodCount; ++g) {
            world.sums.goodSums[g] += totals.goodSums[g] / n;
        }
    }
    // Counts days, not samples, so a day without samples lowers the world's average and the
    // divisor is never 0 on a slot's first day.
    ++world.sums.count;
    storeAverages(world, slot);

    if (day == monthLength()) {
        ++monthsElapsed;
        day = 1;
        month = month == kMonthsPerYear ? 1 : static_cast<std::uint8_t>(month + 1);
    } else {
        ++day;
    }
}

void Statistics::normalise()
{
    // With 5 periods the world moves from index 4 to 40 and index 4 becomes an empty town period.
    // A list already at 41 is left alone, so repeated calls change nothing.
    if (periods.empty() || periods.size() >= kNormalisedPeriods - 1) {
        return;
    }
    StatisticsPeriod world = std::move(periods.back());
    periods.back() = StatisticsPeriod{};
    periods.resize(kNormalisedPeriods);
    periods.back() = std::move(world);
}

void Statistics::addPlayerSample(PlayerStatistics& player, const PlayerSample& sample, const PlayerDayValues& dayValues)
{
    if (player.month < 1 || player.month > kMonthsPerYear) {
        player.month = 1; // a calendar out of range (damaged data) starts again in January
    }
    const std::uint32_t monthLength = GameDate::kMonthLengths[player.month - 1];
    // Past the limit only the averaging is skipped; the calendar and the daily histories below
    // still move on.
    if (player.monthsElapsed <= kMaxMonthsElapsed) {
        const int quarter = (static_cast<int>(player.day) * 4 - 4) / static_cast<int>(monthLength);
        const std::size_t slot = static_cast<std::uint32_t>(quarter) + std::size_t{player.monthsElapsed} * 4;
        if (slot >= player.samples.size()) {
            player.sums = PlayerSample{};
            player.sumCount = 0;
        }
        player.sums.value += sample.value;
        for (std::size_t i = 0; i < sample.words.size(); ++i) {
            player.sums.words[i] += sample.words[i];
        }
        // A count stored at its largest (damaged data) stays there rather than wrap to 0.
        if (player.sumCount != std::numeric_limits<std::uint8_t>::max()) {
            ++player.sumCount;
        }
        if (player.samples.size() < slot + 1) {
            player.samples.resize(slot + 1);
        }
        PlayerSample& average = player.samples[slot];
        average.value = player.sums.value / player.sumCount;
        for (std::size_t i = 0; i < average.words.size(); ++i) {
            average.words[i] = player.sums.words[i] / player.sumCount;
        }
    }

    // The length was taken before the month changes, so the last day is judged by the month it
    // belongs to.
    if (player.day == monthLength) {
        ++player.monthsElapsed;
        player.day = 1;
        player.month = player.month == kMonthsPerYear ? 1 : static_cast<std::uint8_t>(player.month + 1);
    } else {
        ++player.day;
    }

    player.dayValues = dayValues;
    for (std::size_t h = 0; h < PlayerStatistics::kHistoryCount; ++h) {
        std::vector<std::uint32_t>& history = player.histories[h];
        // Dropping the oldest value first keeps the length fixed: 5, 4, 3 with a new 9 becomes 9,
        // 5, 4. An empty history grows to one value and stays at that length.
        if (!history.empty()) {
            history.pop_back();
        }
        history.insert(history.begin(), player.dayValues.words[kHistoryWords[h]]);
    }
    for (const std::size_t word : kHistoryWords) {
        player.dayValues.words[word] = 0;
    }
}

} // namespace Database
