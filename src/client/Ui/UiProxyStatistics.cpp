/*
 * Turns the local player's recorded statistics into two records for display: a balance of sums
 * over ten and thirty days, and a chart of one category by month. Both fills wipe the caller's
 * record first and return false when something they need is absent. A chart is built in a fixed
 * order: setWindow settles the start and the month count, addSeries sizes and fills a line from
 * them and widens the shared bounds, and finish spreads equal bounds and shortens long charts
 * through compress.
 */
#include "client/Ui/UiProxyStatistics.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <algorithm>

namespace Client {

namespace {

// The player data's history that goes into each balance pair.
constexpr std::array<std::size_t, 9> kPairSeries = {1, 4, 2, 5, 6, 7, 3, 8, 0};
constexpr std::size_t kShortDays = 10;
constexpr std::size_t kLongDays = 30;
// The day-value words behind the balance's further values.
constexpr std::size_t kFirstFurtherWord = 10;

// Reads from the front of the history; one shorter than the asked days gives the sum of what it
// holds, an empty one 0.
std::int32_t sumOf(const std::vector<std::uint32_t>& history, std::size_t days)
{
    std::uint32_t sum = 0; // the words wrap as the signed sums would
    for (std::size_t i = 0; i < std::min(days, history.size()); ++i) {
        sum += history[i];
    }
    return static_cast<std::int32_t>(sum);
}

// Drops the day within the month, so every step of one month gives the same date.
Database::GameDate firstOfMonth(std::uint32_t step)
{
    Database::GameDate date;
    date.fromStep(step);
    return Database::GameDate(date.year(), date.month(), 1);
}

} // namespace

void UiStatistic::clear()
{
    start = {};
    currentMonth = {};
    months = 0;
    pointsPerMonth = 0;
    // INT_MAX with a maximum of 0 marks a chart without values. addSeries tests for exactly this
    // pair, so the two places must change together.
    minimum = INT_MAX;
    maximum = 0;
    series.clear();
}

// 30 months give a group of 2 and 15 months; a series of 121 points loses its first and becomes 60
// averages, again four for each remaining month. With 24 months or fewer the group is 1 and the
// first point would still be dropped, so finish calls this only above 24.
void UiStatistic::compress()
{
    if (months <= 0) {
        return;
    }
    const std::int32_t group = (months + kMostMonths - 1) / kMostMonths;
    months = (months + group - 1) / group;
    for (std::vector<std::int32_t>& values : series) {
        std::vector<std::int32_t> averaged;
        for (std::size_t i = 1; i < values.size(); i += static_cast<std::size_t>(group)) {
            // 50 months give a group of 3, and the 200 points after the first end in a run of 2,
            // which is divided by 2.
            const std::size_t end = std::min(values.size(), i + static_cast<std::size_t>(group));
            // 64 bits, because a run of large values could overflow 32 bits before the division.
            std::int64_t sum = 0;
            for (std::size_t j = i; j < end; ++j) {
                sum += values[j];
            }
            averaged.push_back(static_cast<std::int32_t>(sum / static_cast<std::int64_t>(end - i)));
        }
        values = std::move(averaged);
    }
}

// Kind 0 keeps only the lower 32 bits of the value; kinds 1 to 6 read words 0 to 5. Other kinds,
// negative ones included, give 0 without touching the array.
std::int32_t UiProxyStatistics::sampleValue(const Database::PlayerSample& sample, std::int32_t kind)
{
    if (kind == 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(sample.value));
    }
    if (kind >= 1 && kind < kSeriesKinds) {
        // Word 1 is the value's upper half; words 2..7 follow it.
        return static_cast<std::int32_t>(sample.words[static_cast<std::size_t>(kind - 1)]);
    }
    return 0;
}

bool UiProxyStatistics::fillBalance(UiBalance& balance) const
{
    balance = UiBalance{};
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    if (player == nullptr || !player->playerData) {
        return false;
    }
    const Database::PlayerStatistics& statistics = player->playerData->statistics();
    for (std::size_t i = 0; i < UiBalance::kFurther; ++i) {
        balance.further[i] = static_cast<std::int32_t>(statistics.dayValues.words[kFirstFurtherWord + i]);
    }
    // Unsigned for the same reason as in sumOf: signed overflow would be undefined, while these
    // totals wrap.
    std::uint32_t shortTotal = 0;
    std::uint32_t longTotal = 0;
    for (std::size_t pair = 0; pair < kPairSeries.size(); ++pair) {
        // The table sets the order of the pairs: pair 0 takes history 1, pair 8 takes history 0.
        // Each history from 0 to 8 appears once, so the totals count none twice.
        const std::vector<std::uint32_t>& history = statistics.histories[kPairSeries[pair]];
        balance.pairs[pair] = {sumOf(history, kShortDays), sumOf(history, kLongDays)};
        shortTotal += static_cast<std::uint32_t>(balance.pairs[pair].shortPeriod);
        longTotal += static_cast<std::uint32_t>(balance.pairs[pair].longPeriod);
    }
    balance.pairs[9] = {static_cast<std::int32_t>(shortTotal), static_cast<std::int32_t>(longTotal)};
    return true;
}

bool UiStatistic::setWindow(std::uint32_t firstStep, std::int64_t recordedMonths, std::uint32_t worldTime, bool all)
{
    // Refused before any field is written, so the chart stays as clear left it.
    if (recordedMonths <= 0 || recordedMonths > Database::Statistics::kMaxMonthsElapsed) {
        return false;
    }
    currentMonth = firstOfMonth(worldTime);
    if (all || recordedMonths <= 12) {
        start = firstOfMonth(firstStep);
        months = static_cast<std::int32_t>(recordedMonths);
    } else {
        const std::uint32_t now = currentMonth.toStep();
        const std::uint32_t year = Database::GameDate::kStepsPerYear;
        // The comparison keeps the unsigned subtraction from wrapping when the current month
        // starts less than a year after step 0.
        start.fromStep(now > year ? now - year : 0);
        months = 12;
    }
    pointsPerMonth = kPointsPerMonth;
    return true;
}

bool UiStatistic::addSeries(std::int64_t recordedMonths, std::size_t sampleCount,
                            const std::function<std::int32_t(std::size_t)>& valueAt)
{
    const std::int64_t points = std::int64_t{months} * kPointsPerMonth + 1;
    // A copy may hold fewer samples than its months promise: only those are read.
    const std::int64_t available =
        std::min<std::int64_t>(recordedMonths * kPointsPerMonth, static_cast<std::int64_t>(sampleCount));
    std::int64_t first = 0;
    std::int64_t count = available;
    if (points < available) {
        first = available - points - 1;
        count = points;
    }
    // Tested before the series is added, so a failure leaves no empty line behind.
    if (count <= 0 || months <= 0) {
        return false;
    }
    // Must be read before the loop, which changes minimum. The first value then replaces the
    // maximum of 0; otherwise a series of -5 and -3 would keep 0 as its upper bound.
    const bool firstSeries = minimum == INT_MAX && maximum == 0;
    std::vector<std::int32_t>& values = series.emplace_back();
    // With 5 months and 20 samples there are 21 points: all are preset to sample 0, then samples 0
    // to 19 land in points 1 to 20. count never exceeds points, so the write index can't go below
    // 0.
    values.assign(static_cast<std::size_t>(points), valueAt(static_cast<std::size_t>(first)));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t v = valueAt(static_cast<std::size_t>(first + i));
        values[static_cast<std::size_t>(points - count + i)] = v;
        minimum = std::min(minimum, v);
        maximum = firstSeries && i == 0 ? v : std::max(maximum, v);
    }
    return true;
}

void UiStatistic::finish()
{
    if (maximum == minimum) {
        if (minimum == INT_MAX) {
            // INT_MAX + 1 would overflow, so the range moves down by one and ends at INT_MAX.
            --minimum;
        }
        maximum = minimum + 1;
    }
    // An average never leaves the range of its values, so the bounds still hold after compressing
    // and aren't computed again.
    if (months > kMostMonths) {
        compress();
    }
}

bool UiProxyStatistics::fillChart(UiStatistic& chart) const
{
    chart.clear();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (player == nullptr || !player->playerData || world == nullptr) {
        return false;
    }
    const Database::PlayerStatistics& statistics = player->playerData->statistics();
    const std::int64_t recorded = statistics.monthsElapsed;
    if (!chart.setWindow(statistics.startStep, recorded, world->worldTime(), m_allMonths)) {
        return false;
    }
    const std::int32_t kind = m_seriesKind;
    if (!chart.addSeries(recorded, statistics.samples.size(),
                         [&](std::size_t i) { return sampleValue(statistics.samples[i], kind); })) {
        // setWindow has already filled the dates and months; clearing again keeps a failed chart
        // from showing a window without a line.
        chart.clear();
        return false;
    }
    chart.finish();
    return true;
}

} // namespace Client
